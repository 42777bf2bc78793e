#include "bindings/lv2/IPlugLV2_Turtle.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr const char* kPrefixes = "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n";

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A Turtle decimal literal that reads back as the same double, with the fewest decimals that
// do: 4.1, not 4.0999999999999996.
std::string Number(double value) {
  char text[400];
  for (int decimals = 1; decimals <= 17; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

const char* UnitFor(const char* label) {
  if (std::strcmp(label, "dB") == 0) return "units:db";
  if (std::strcmp(label, "Hz") == 0) return "units:hz";
  if (std::strcmp(label, "kHz") == 0) return "units:khz";
  return nullptr;
}

struct AudioPortNames {
  const char* symbol;
  const char* name;
};

constexpr AudioPortNames kStereoInputs[] = {{"in_l", "Input L"}, {"in_r", "Input R"}};
constexpr AudioPortNames kStereoOutputs[] = {{"out_l", "Output L"}, {"out_r", "Output R"}};
constexpr AudioPortNames kMonoInput = {"in", "Input"};
constexpr AudioPortNames kMonoOutput = {"out", "Output"};

void WriteAudioPort(std::ostream& out, int index, bool input, const AudioPortNames& names) {
  out << "    [\n"
      << "        a lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol " << Quoted(names.symbol) << " ;\n"
      << "        lv2:name " << Quoted(names.name) << "\n"
      << "    ]";
}

void WriteParameterPort(std::ostream& out, int index, const IPlugParameter& p) {
  out << "    [\n"
      << "        a lv2:ControlPort , lv2:InputPort ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol " << Quoted(LV2PortSymbol(p.Name())) << " ;\n"
      << "        lv2:name " << Quoted(p.Name()) << " ;\n"
      << "        lv2:default " << Number(p.DefaultValue()) << " ;\n"
      << "        lv2:minimum " << Number(p.MinValue()) << " ;\n"
      << "        lv2:maximum " << Number(p.MaxValue());
  switch (p.Kind()) {
  case ParameterKind::Bool:
    out << " ;\n        lv2:portProperty lv2:toggled";
    break;
  case ParameterKind::Int:
  case ParameterKind::Enum:
    out << " ;\n        lv2:portProperty lv2:integer";
    break;
  case ParameterKind::Double:
  case ParameterKind::None:
    break;
  }
  if (const char* unit = UnitFor(p.Label())) out << " ;\n        units:unit " << unit;
  out << "\n    ]";
}

void WritePlugin(std::ostream& out, const IPlugBase& plug, const LV2BundleInfo& info,
                 const std::string& uri, int channels) {
  const int version = plug.VersionNumber(false);
  const LV2PortLayout layout{channels, plug.ParameterCount()};
  out << "\n<" << uri << ">\n"
      << "    a lv2:Plugin , lv2:EQPlugin , doap:Project ;\n"
      << "    doap:name " << Quoted(plug.EffectName()) << " ;\n"
      << "    doap:license <" << info.license << "> ;\n"
      << "    doap:maintainer [ foaf:name " << Quoted(plug.MakerName()) << " ] ;\n"
      << "    lv2:minorVersion " << ((version >> 8) & 0xff) << " ;\n"
      << "    lv2:microVersion " << (version & 0xff) << " ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , log:log , opts:options , "
         "bufsz:boundedBlockLength ;\n"
      << "    opts:supportedOption bufsz:maxBlockLength ;\n"
      << "    lv2:extensionData state:interface ;\n"
      << info.pluginExtra << "    lv2:port\n";
  for (int c = 0; c < channels; ++c) {
    WriteAudioPort(out, layout.FirstInput() + c, true,
                   channels == 1 ? kMonoInput : kStereoInputs[c]);
    out << " ,\n";
  }
  for (int c = 0; c < channels; ++c) {
    WriteAudioPort(out, layout.FirstOutput() + c, false,
                   channels == 1 ? kMonoOutput : kStereoOutputs[c]);
    out << " ,\n";
  }
  for (int i = 0; i < plug.ParameterCount(); ++i) {
    WriteParameterPort(out, layout.FirstParameter() + i, *plug.GetParameter(i));
    out << " ,\n";
  }
  out << "    [\n"
      << "        a lv2:ControlPort , lv2:InputPort ;\n"
      << "        lv2:index " << layout.EnabledPort() << " ;\n"
      << "        lv2:symbol \"enabled\" ;\n"
      << "        lv2:name \"Enabled\" ;\n"
      << "        lv2:designation lv2:enabled ;\n"
      << "        lv2:default 1 ;\n"
      << "        lv2:minimum 0 ;\n"
      << "        lv2:maximum 1 ;\n"
      << "        lv2:portProperty lv2:toggled\n"
      << "    ] ,\n"
      << "    [\n"
      << "        a lv2:ControlPort , lv2:OutputPort ;\n"
      << "        lv2:index " << layout.LatencyPort() << " ;\n"
      << "        lv2:symbol \"latency\" ;\n"
      << "        lv2:name \"Latency\" ;\n"
      << "        lv2:designation lv2:latency ;\n"
      << "        lv2:minimum 0 ;\n"
      << "        lv2:maximum " << plug.LatencySamples() << " ;\n"
      << "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
      << "        units:unit units:frame\n"
      << "    ] .\n";
}

} // namespace

std::string LV2PortSymbol(const char* parameterName) {
  std::string symbol;
  for (const char* c = parameterName; *c; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    symbol += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
  }
  // A symbol may not start with a digit.
  if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol[0]))) symbol = "_" + symbol;
  return symbol;
}

std::string LV2ManifestTurtle(const LV2BundleInfo& info, const std::string& pluginTurtle) {
  std::ostringstream out;
  out << kPrefixes;
  for (const std::string& uri : {info.uri, LV2MonoUri(info.uri)})
    out << "\n<" << uri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << info.binary << "> ;\n"
        << "    rdfs:seeAlso <" << pluginTurtle << "> .\n";
  out << info.manifestExtra;
  return out.str();
}

std::string LV2PluginTurtle(const IPlugBase& plug, const LV2BundleInfo& info) {
  std::ostringstream out;
  out << kPrefixes;
  WritePlugin(out, plug, info, info.uri, 2);
  WritePlugin(out, plug, info, LV2MonoUri(info.uri), 1);
  return out.str();
}
