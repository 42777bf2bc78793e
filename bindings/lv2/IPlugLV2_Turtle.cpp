/*
 * Writes the bundle's Turtle: a short manifest that points to the binary, and a full description
 * of the plug-in with its ports and groups. Both cover two plug-ins, the stereo one and a mono one
 * under its own URI, which share the same parameters. Port indices come from LV2PortLayout, which
 * the running binding uses too, so the text and the code agree on what each port number means. The
 * writers append to one stream and depend on each other for punctuation, so their order matters.
 */
#include "bindings/lv2/IPlugLV2_Turtle.h"

#include "bindings/lv2/LV2PortLayout.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kPrefixes = "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
                                  "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                  "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n";

// Quotes and backslashes are escaped so that the text cannot end the literal early: a 3" tape
// becomes "a 3\" tape".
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
  // Room for the longest case: the largest double has 309 digits before the point, and up to 17
  // decimals, a sign and the terminator follow.
  char text[400];
  // Starting at one decimal keeps a point in the text, so 20 is written as 20.0. For 4.1 the first
  // try already reads back equal and the loop stops.
  for (int decimals = 1; decimals <= 17; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// Null for any other label, and the port is then written without a unit. The match is exact,
// including case.
const char* UnitFor(const char* label) {
  if (std::strcmp(label, "dB") == 0) return "units:db";
  if (std::strcmp(label, "Hz") == 0) return "units:hz";
  if (std::strcmp(label, "kHz") == 0) return "units:khz";
  return nullptr;
}

// One audio port: its symbol, its name and its place in its group.
struct AudioPortNames {
  const char* symbol;
  const char* name;
  const char* designation;
};

// Indexed by channel, so left must stay first to match the order of the audio ports.
constexpr AudioPortNames kStereoInputs[] = {{"in_l", "Input L", "pg:left"},
                                            {"in_r", "Input R", "pg:right"}};
constexpr AudioPortNames kStereoOutputs[] = {{"out_l", "Output L", "pg:left"},
                                             {"out_r", "Output R", "pg:right"}};
constexpr AudioPortNames kMonoInput = {"in", "Input", "pg:center"};
constexpr AudioPortNames kMonoOutput = {"out", "Output", "pg:center"};
// The audio groups' symbols; the controls' groups take theirs from their names.
constexpr const char* kInputGroup = "in";
constexpr const char* kOutputGroup = "out";

// A group of the plug-in at `uri`: the URI with "#" and the group's symbol added.
std::string GroupUri(const std::string& uri, const std::string& symbol) {
  return "<" + uri + "#" + symbol + ">";
}

// Leaves the closing bracket without a separator; the caller adds the comma.
void WriteAudioPort(std::ostream& out, const std::string& uri, int index, bool input,
                    const AudioPortNames& names) {
  out << "    [\n"
      << "        a lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        pg:group " << GroupUri(uri, input ? kInputGroup : kOutputGroup) << " ;\n"
      << "        lv2:designation " << names.designation << " ;\n"
      << "        lv2:symbol " << Quoted(names.symbol) << " ;\n"
      << "        lv2:name " << Quoted(names.name) << "\n"
      << "    ]";
}

void WriteParameterPort(std::ostream& out, const std::string& uri, int index,
                        const ParameterRecord& p) {
  out << "    [\n"
      << "        a lv2:ControlPort , lv2:InputPort ;\n"
      << "        lv2:index " << index << " ;\n";
  // An empty group name means the parameter belongs to no group. Otherwise the URI is built just
  // as WriteGroups builds it, so the reference meets its definition.
  if (*p.group) out << "        pg:group " << GroupUri(uri, LV2GroupSymbol(p.group)) << " ;\n";
  if (p.logarithmic) out << "        lv2:portProperty pprops:logarithmic ;\n";
  // The maximum, the last property every parameter has, is left without a semicolon. Each optional
  // property after it brings its own in front, so the list closes correctly whether none, one or
  // both are present.
  out << "        lv2:symbol " << Quoted(p.symbol) << " ;\n"
      << "        lv2:name " << Quoted(p.name) << " ;\n"
      << "        lv2:default " << Number(p.defaultValue) << " ;\n"
      << "        lv2:minimum " << Number(p.minValue) << " ;\n"
      << "        lv2:maximum " << Number(p.maxValue);
  switch (p.kind) {
  case ParameterKind::Bool:
    out << " ;\n        lv2:portProperty lv2:toggled";
    break;
  case ParameterKind::Int:
  // Enum values travel as whole numbers, like Int. Only the integer property is written; the
  // choices get no labels here.
  case ParameterKind::Enum:
    out << " ;\n        lv2:portProperty lv2:integer";
    break;
  case ParameterKind::Double:
  case ParameterKind::None:
    break;
  }
  if (const char* unit = UnitFor(p.unit)) out << " ;\n        units:unit " << unit;
  out << "\n    ]";
}

// The controls' groups in the order their first parameters come.
std::vector<std::string> ControlGroups(const PluginDescription& plugin) {
  std::vector<std::string> groups;
  for (const ParameterRecord& p : plugin.parameters) {
    // An empty name starts out as known and is never added. Parameters in groups "", "EQ", "Amp",
    // "EQ" give EQ, Amp.
    bool known = !*p.group;
    for (const std::string& g : groups)
      known = known || g == p.group;
    if (!known) groups.emplace_back(p.group);
  }
  return groups;
}

void WriteGroups(std::ostream& out, const PluginDescription& plugin, const std::string& uri,
                 int channels) {
  const char* audioGroup = channels == 1 ? "pg:MonoGroup" : "pg:StereoGroup";
  // Each group is a statement of its own, ending in a full stop. The output group names the input
  // group as its source, which tells the host that the two belong together.
  out << "\n"
      << GroupUri(uri, kInputGroup) << "\n"
      << "    a " << audioGroup << " , pg:InputGroup ;\n"
      << "    lv2:symbol " << Quoted(kInputGroup) << " ;\n"
      << "    lv2:name \"Input\" .\n"
      << "\n"
      << GroupUri(uri, kOutputGroup) << "\n"
      << "    a " << audioGroup << " , pg:OutputGroup ;\n"
      << "    lv2:symbol " << Quoted(kOutputGroup) << " ;\n"
      << "    lv2:name \"Output\" ;\n"
      << "    pg:source " << GroupUri(uri, kInputGroup) << " .\n";
  for (const std::string& group : ControlGroups(plugin)) {
    // The symbol comes from the same function as in WriteParameterPort; changing only one of them
    // would leave ports pointing at undefined groups.
    const std::string symbol = LV2GroupSymbol(group.c_str());
    out << "\n"
        << GroupUri(uri, symbol) << "\n"
        << "    a pg:Group ;\n"
        << "    lv2:symbol " << Quoted(symbol) << " ;\n"
        << "    lv2:name " << Quoted(group) << " .\n";
  }
}

void WritePlugin(std::ostream& out, const PluginDescription& plugin, const LV2BundleInfo& info,
                 const std::string& uri, int channels) {
  const std::uint32_t version = plugin.version;
  const int parameterCount = static_cast<int>(plugin.parameters.size());
  const LV2PortLayout layout{channels, parameterCount};
  // The version holds minor and micro in its two low bytes: 0x00010203 gives minor 2 and micro 3,
  // and the higher bits are not written. The extra text is inserted in the middle of the
  // statement, so it must be empty or consist of complete predicates that each end in a semicolon.
  out << "\n<" << uri << ">\n"
      << "    a lv2:Plugin , " << plugin.lv2.pluginClass << " , doap:Project ;\n"
      << "    doap:name " << Quoted(channels == 1 ? plugin.monoName : plugin.name) << " ;\n"
      << "    doap:license <" << plugin.lv2.license << "> ;\n"
      << "    doap:maintainer [ foaf:name " << Quoted(plugin.maker) << " ] ;\n"
      << "    lv2:minorVersion " << ((version >> 8) & 0xff) << " ;\n"
      << "    lv2:microVersion " << (version & 0xff) << " ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , log:log , opts:options , "
         "bufsz:boundedBlockLength ;\n"
      << "    opts:supportedOption bufsz:maxBlockLength ;\n"
      << "    lv2:extensionData state:interface ;\n"
      << "    pg:mainInput " << GroupUri(uri, kInputGroup) << " ;\n"
      << "    pg:mainOutput " << GroupUri(uri, kOutputGroup) << " ;\n"
      << info.pluginExtra << "    lv2:port\n";
  for (int c = 0; c < channels; ++c) {
    WriteAudioPort(out, uri, layout.FirstInput() + c, true,
                   channels == 1 ? kMonoInput : kStereoInputs[c]);
    // A comma is right even after the last port of each loop, because the enabled and latency
    // ports always follow.
    out << " ,\n";
  }
  for (int c = 0; c < channels; ++c) {
    WriteAudioPort(out, uri, layout.FirstOutput() + c, false,
                   channels == 1 ? kMonoOutput : kStereoOutputs[c]);
    out << " ,\n";
  }
  for (int i = 0; i < parameterCount; ++i) {
    WriteParameterPort(out, uri, layout.FirstParameter() + i,
                       plugin.parameters[static_cast<std::size_t>(i)]);
    out << " ,\n";
  }
  // These two ports are the binding's own and exist even with no parameters. Enabled defaults to
  // 1, so an untouched plug-in is not bypassed. The bracket after latency ends in a full stop,
  // which closes the port list and the whole plug-in statement.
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
      << "        lv2:maximum " << plugin.latencySamples << " ;\n"
      << "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
      << "        units:unit units:frame\n"
      << "    ] .\n";
  // Must come after that full stop, since the groups are separate subjects and not properties of
  // the plug-in.
  WriteGroups(out, plugin, uri, channels);
}

} // namespace

std::string LV2GroupSymbol(const char* groupName) {
  std::string symbol;
  for (const char* c = groupName; *c; ++c) {
    // The character functions are undefined for negative values, which a plain char can hold,
    // hence the unsigned copy.
    const unsigned char u = static_cast<unsigned char>(*c);
    // Letters are lowered and anything not alphanumeric becomes an underscore: "Low Cut" gives
    // low_cut, "2nd" ends up as _2nd and an empty name as a single underscore.
    symbol += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
  }
  // A symbol may not start with a digit.
  if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol[0]))) symbol = "_" + symbol;
  return symbol;
}

std::string LV2ManifestTurtle(const PluginDescription& plugin, const LV2BundleInfo& info,
                              const std::string& pluginTurtle) {
  std::ostringstream out;
  out << kPrefixes;
  const std::string uri = plugin.lv2.uri;
  // Both plug-ins name the same binary and the same description file; hosts tell them apart by
  // URI.
  for (const std::string& u : {uri, LV2MonoUri(uri)})
    out << "\n<" << u << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << info.binary << "> ;\n"
        << "    rdfs:seeAlso <" << pluginTurtle << "> .\n";
  // Added after complete statements, so this text must bring its own subjects. It may use the
  // prefixes declared above.
  out << info.manifestExtra;
  return out.str();
}

std::string LV2PluginTurtle(const PluginDescription& plugin, const LV2BundleInfo& info) {
  std::ostringstream out;
  out << kPrefixes;
  const std::string uri = plugin.lv2.uri;
  // The prefixes are written once and serve both descriptions. The channel count picks the port
  // names, the group class and the plug-in's name, and shifts the indices through the layout.
  WritePlugin(out, plugin, info, uri, 2);
  WritePlugin(out, plugin, info, LV2MonoUri(uri), 1);
  return out.str();
}
