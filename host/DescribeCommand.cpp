/*
 * Prints what a plug-in says about itself, as aligned text or, with --json, as one JSON object.
 * Describe checks its arguments, loads the module and creates an instance, then Summarise collects
 * the plug-in-wide facts for whichever printer runs. The printers take the component list from the
 * module and the parameter list from the instance, and write to Results(), which keeps them apart
 * from what the plug-in prints itself.
 */
#include "host/Commands.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <cstdio>
#include <string>

namespace HostCommands {
namespace {

// Returns the text with its surrounding quotes, ready to stand as a JSON value. Quotes,
// backslashes and bytes below 0x20 are escaped because JSON forbids them raw inside a string;
// bytes from 0x80 up pass unchanged, so UTF-8 stays UTF-8.
std::string JsonText(const std::string& text) {
  std::string out = "\"";
  // The unsigned type matters: as signed values, the bytes of an accented UTF-8 letter would be
  // negative, pass the c < 0x20 test and be escaped as control characters.
  for (const unsigned char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out += escaped;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + "\"";
}

// Fifteen significant digits keep 0.1 as "0.1"; seventeen would show 0.10000000000000001.
std::string JsonNumber(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

const char* TypeName(const AAX_SParameterInfo& info) {
  return info.type == AAX_eParameterType_Discrete ? "discrete" : "continuous";
}

const char* ValueTypeName(const AAX_SParameterInfo& info) {
  switch (info.valueType) {
  case AAX_eParameterValueType_Bool:
    return "bool";
  case AAX_eParameterValueType_Int32:
    return "int";
  case AAX_eParameterValueType_Double:
    return "double";
  }
  // Reached when the plug-in reports a value type outside the three above, so its row is still
  // printed.
  return "?";
}

// The facts printed once for the plug-in rather than per component or parameter. Names, category
// and version stay empty or zero when the plug-in gives none.
struct Summary {
  std::string name;
  std::string manufacturer;
  std::uint32_t category = 0;
  std::string manufacturerId;
  std::string productId;
  std::uint32_t packageVersion = 0;
  int latency = 0;
  std::string bundleId;
};

// Where the plug-in lists several names or categories, the first is taken. Manufacturer id,
// product id and latency are component properties, so they are read from the first component and
// stand for the whole plug-in.
Summary Summarise(const PluginModule& module) {
  Summary s;
  const HostCollection& collection = module.Collection();
  const HostEffectDescriptor& effect = *module.Effect();
  if (!effect.Names().empty()) s.name = effect.Names().front();
  if (!collection.ManufacturerNames().empty())
    s.manufacturer = collection.ManufacturerNames().front();
  if (!effect.Categories().empty()) s.category = effect.Categories().front();
  s.packageVersion = collection.PackageVersion().value_or(0);
  s.bundleId = collection.Effects().front().bundleId;
  if (!effect.Components().empty()) {
    const HostPropertyMap* p = effect.Components().front()->Properties();
    // A component may have no property map; the ids then stay empty and the latency 0.
    if (p) {
      s.manufacturerId =
          FourCCText(static_cast<std::uint32_t>(p->Get(AAX_eProperty_ManufacturerID).value_or(0)));
      s.productId =
          FourCCText(static_cast<std::uint32_t>(p->Get(AAX_eProperty_ProductID).value_or(0)));
      s.latency = p->Get(AAX_eProperty_LatencyContribution).value_or(0);
    }
  }
  return s;
}

// A missing map or property gives an empty text, so a component without an AudioSuite id shows ""
// in the JSON rather than an id made from zero.
std::string IdOf(const HostPropertyMap* p, AAX_EProperty id) {
  const auto value = p ? p->Get(id) : std::nullopt;
  return value ? FourCCText(static_cast<std::uint32_t>(*value)) : "";
}

// An absent property and one set to 0 read the same here, both as 0.
std::int32_t PropertyOf(const HostPropertyMap* p, AAX_EProperty id) {
  return p ? p->Get(id).value_or(0) : 0;
}

// Unpacks the version: 0x010203 becomes "1.2.3", from the bits at 16 and up, the next eight and
// the lowest eight. The first part is not masked, so it can exceed 255.
std::string VersionText(std::uint32_t v) {
  return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." +
         std::to_string(v & 0xFF);
}

// Writes the object piece by piece, so the order of the calls is the order of the keys. Text goes
// through JsonText and doubles through JsonNumber; the type names are fixed words that need no
// escaping.
void PrintJson(const Summary& s, const PluginModule& module, const PluginInstance& instance) {
  std::fprintf(Results(), "{\n  \"name\": %s,\n  \"manufacturer\": %s,\n  \"category\": %u,\n",
               JsonText(s.name).c_str(), JsonText(s.manufacturer).c_str(), s.category);
  std::fprintf(Results(),
               "  \"manufacturerId\": %s,\n  \"productId\": %s,\n  \"packageVersion\": %u,\n",
               JsonText(s.manufacturerId).c_str(), JsonText(s.productId).c_str(), s.packageVersion);
  std::fprintf(Results(), "  \"latency\": %d,\n  \"bundleId\": %s,\n  \"components\": [", s.latency,
               JsonText(s.bundleId).c_str());
  const auto& components = module.Effect()->Components();
  // The comma is printed ahead of each entry but the first, because JSON allows none after the
  // last; an empty list still closes as a valid array. The parameters below follow the same
  // pattern.
  for (std::size_t i = 0; i < components.size(); ++i) {
    const HostPropertyMap* p = components[i]->Properties();
    std::fprintf(Results(),
                 "%s\n    {\"inputs\": %d, \"outputs\": %d, \"inputStemFormat\": %d, "
                 "\"outputStemFormat\": %d, \"nativeId\": %s, \"audioSuiteId\": %s}",
                 i ? "," : "", components[i]->InputChannels(), components[i]->OutputChannels(),
                 PropertyOf(p, AAX_eProperty_InputStemFormat),
                 PropertyOf(p, AAX_eProperty_OutputStemFormat),
                 JsonText(IdOf(p, AAX_eProperty_PlugInID_Native)).c_str(),
                 JsonText(IdOf(p, AAX_eProperty_PlugInID_AudioSuite)).c_str());
  }
  std::fprintf(Results(), "\n  ],\n  \"parameters\": [");
  const auto& parameters = instance.Parameters();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const AAX_SParameterInfo& info = parameters[i].info;
    std::fprintf(Results(),
                 "%s\n    {\"id\": %s, \"name\": %s, \"type\": \"%s\", \"valueType\": \"%s\", "
                 "\"min\": %s, \"max\": %s, \"default\": %s, \"steps\": %d, \"label\": %s}",
                 i ? "," : "", JsonText(parameters[i].id).c_str(), JsonText(info.name).c_str(),
                 TypeName(info), ValueTypeName(info), JsonNumber(info.minimum).c_str(),
                 JsonNumber(info.maximum).c_str(), JsonNumber(info.defaultValue).c_str(),
                 info.steps, JsonText(info.unit).c_str());
  }
  std::fprintf(Results(), "\n  ]\n}\n");
}

// The same facts for a reader at a terminal. Stem formats are cast to unsigned because they are
// printed in hexadecimal, where %X expects an unsigned value.
void PrintText(const Summary& s, const PluginModule& module, const PluginInstance& instance) {
  std::fprintf(Results(), "%s by %s\n", s.name.c_str(), s.manufacturer.c_str());
  std::fprintf(Results(), "  category %u, manufacturer id %s, product id %s\n", s.category,
               s.manufacturerId.c_str(), s.productId.c_str());
  std::fprintf(Results(), "  package version %s (0x%06X), latency %d samples, bundle %s\n",
               VersionText(s.packageVersion).c_str(), s.packageVersion, s.latency,
               s.bundleId.c_str());
  std::fprintf(Results(), "components:\n");
  for (const HostComponentDescriptor* component : module.Effect()->Components()) {
    const HostPropertyMap* p = component->Properties();
    std::fprintf(Results(),
                 "  %d in, %d out: stem formats 0x%08X in, 0x%08X out; native id %s, "
                 "AudioSuite id %s\n",
                 component->InputChannels(), component->OutputChannels(),
                 static_cast<unsigned>(PropertyOf(p, AAX_eProperty_InputStemFormat)),
                 static_cast<unsigned>(PropertyOf(p, AAX_eProperty_OutputStemFormat)),
                 IdOf(p, AAX_eProperty_PlugInID_Native).c_str(),
                 IdOf(p, AAX_eProperty_PlugInID_AudioSuite).c_str());
  }
  std::fprintf(Results(), "parameters:\n  %-4s %-20s %-10s %-6s %9s %9s %9s %5s  %s\n", "id",
               "name", "type", "value", "min", "max", "default", "steps", "label");
  for (const PluginInstance::Parameter& parameter : instance.Parameters()) {
    const AAX_SParameterInfo& info = parameter.info;
    // The column widths match the heading above and have to change with it. An empty id is shown
    // as "" so that the row does not seem to lack one.
    std::fprintf(Results(), "  %-4s %-20s %-10s %-6s %9g %9g %9g %5d  %s\n",
                 parameter.id.empty() ? "\"\"" : parameter.id.c_str(), info.name, TypeName(info),
                 ValueTypeName(info), info.minimum, info.maximum, info.defaultValue, info.steps,
                 info.unit);
  }
}

} // namespace

int Describe(const std::string& modulePath, const Arguments& args) {
  bool json = false;
  // Arguments are checked before the module is loaded, so a usage error runs no plug-in code.
  for (const std::string& arg : args) {
    if (arg == "--json")
      json = true;
    else
      return UsageError("describe takes only --json, not " + arg);
  }
  auto module = LoadModule(modulePath);
  if (!module) return kFailed;
  std::string error;
  // The parameters exist only in an initialised instance; the first component serves.
  const auto& components = module->Effect()->Components();
  if (components.empty()) return Fail("the plug-in describes no component");
  // Declared after the module, the instance is destroyed before it.
  auto instance =
      PluginInstance::Create(*module, components.front()->InputChannels(), 48000.0, error);
  if (!instance) return Fail(error);
  const Summary summary = Summarise(*module);
  if (json)
    PrintJson(summary, *module, *instance);
  else
    PrintText(summary, *module, *instance);
  return kOk;
}

} // namespace HostCommands
