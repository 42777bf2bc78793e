#include "equaliser/engine/EqEngine.h"
#include "host/Commands.h"
#include "host/KorvelState.h"
#include "host/PendingFile.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "host/UserPresets.h"
#include "presets/RegularFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace HostCommands {

namespace {
// Null until SeparateResults succeeds; Results() falls back to stdout while it is.
std::FILE* results = nullptr;
} // namespace

void SeparateResults() {
  // Text still in stdio's buffer would otherwise be flushed after descriptor 1 has moved, and so
  // land on standard error.
  std::fflush(stdout);
  // The duplicate keeps the real standard output reachable once dup2 has pointed descriptor 1
  // elsewhere.
  const int own = dup(STDOUT_FILENO);
  if (own < 0) return;
  std::FILE* stream = fdopen(own, "w");
  if (!stream || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    // fclose also closes the descriptor under the stream; without a stream, `own` has to be closed
    // by itself.
    if (stream)
      std::fclose(stream);
    else
      close(own);
    return;
  }
  results = stream;
}

std::FILE* Results() {
  return results ? results : stdout;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "korvel-host: %s\n", message.c_str());
  return kFailed;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "korvel-host: %s (see korvel-host --help)\n", message.c_str());
  return kUsage;
}

std::unique_ptr<PluginModule> LoadModule(const std::string& path, bool quiet) {
  std::string error;
  PluginModule::Options options;
  options.quiet = quiet;
  auto module = PluginModule::Load(path, options, error);
  if (!module) Fail(error);
  return module;
}

bool TakeOptionValue(const Arguments& args, std::size_t& i, std::string& out) {
  if (i + 1 >= args.size()) return false;
  out = args[++i];
  return true;
}

bool IsSetting(const std::string& text) {
  const std::size_t equals = text.find('=');
  // "=5" has its sign at index 0 and is refused, while "gain=" passes with an empty value that
  // ParseValue judges later.
  return equals != std::string::npos && equals > 0;
}

bool ApplySetting(PluginInstance& instance, const std::string& setting) {
  const std::size_t equals = setting.find('=');
  if (!IsSetting(setting)) {
    Fail("--set takes NAME=VALUE, not \"" + setting + "\"");
    return false;
  }
  // The split is at the first '=', so "a=b=c" gives the parameter a the value text "b=c".
  const std::string name = setting.substr(0, equals);
  const PluginInstance::Parameter* parameter = instance.FindParameter(name);
  if (!parameter) {
    Fail("unknown parameter \"" + name + "\"; the parameters are: " + instance.ParameterNames());
    return false;
  }
  double normalized = 0.0;
  std::string error;
  if (!instance.ParseValue(*parameter, setting.substr(equals + 1), normalized, error)) {
    Fail(error);
    return false;
  }
  instance.SetNormalized(*parameter, normalized);
  return true;
}

bool ParseStartingOption(const Arguments& args, std::size_t& i, StartingValues& values,
                         int& status) {
  const std::string& arg = args[i];
  status = kOk;
  if (arg == "--set") {
    std::string text;
    // When the value is missing, `text` is still empty and the message quotes "".
    if (!TakeOptionValue(args, i, text) || !IsSetting(text))
      status = UsageError("--set takes NAME=VALUE, not \"" + text + "\"");
    else
      values.settings.push_back(text);
  } else if (arg == "--preset") {
    if (!TakeOptionValue(args, i, values.preset))
      status = UsageError("--preset needs a preset name");
  } else if (arg == "--load-state") {
    if (!TakeOptionValue(args, i, values.stateFile))
      status = UsageError("--load-state needs a file");
  } else {
    return false;
  }
  return true;
}

bool ApplyStartingValues(PluginInstance& instance, const StartingValues& values) {
  const std::string& stateFile = values.stateFile;
  std::string error;
  if (!stateFile.empty()) {
    std::vector<unsigned char> bytes;
    if (!ReadBytes(stateFile, KorvelState::kMaxBytes, bytes, error)) {
      Fail(error);
      return false;
    }
    // The host's own reading names what is wrong; the plug-in, which checks the whole state
    // before it changes anything, has the last word.
    KorvelState decoded;
    if (!KorvelState::Decode(bytes, decoded, error)) {
      Fail(stateFile + " is not a Korvel state: " + error);
      return false;
    }
    if (const AAX_Result result = instance.SetState(bytes); result != AAX_SUCCESS) {
      Fail(stateFile + " is not a Korvel state: the plug-in refused it (result " +
           std::to_string(result) + ")");
      return false;
    }
  }
  if (!values.preset.empty()) {
    PresetData data;
    if (!UserPresets::Read(values.preset, instance, data, error)) {
      Fail(error);
      return false;
    }
    if (!UserPresets::Apply(instance, values.preset, data, error)) {
      Fail(error);
      return false;
    }
  }
  for (const std::string& setting : values.settings)
    if (!ApplySetting(instance, setting)) return false;
  return true;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // As unsigned values, bytes from 0x80 up lie above 0x20, so UTF-8 text passes; as a signed
    // char they would be negative and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ValueWithUnit(const std::string& text) {
  // The unit follows the number directly, and it may differ from value to value ("500Hz",
  // "4.1kHz"), so the split is where the number ends, not where the parameter's label begins.
  std::size_t end = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  const std::size_t numberStart = end;
  while (end < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
    ++end;
  // No digits ("on"), nothing after them ("500") or a space already there ("500 Hz") leaves the
  // text alone; "4.1kHz" is split at index 3.
  if (end == numberStart || end == text.size() || text[end] == ' ') return text;
  return text.substr(0, end) + " " + text.substr(end);
}

bool ReadBytes(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
               std::string& error) {
  std::string text;
  std::string reason;
  if (!RegularFile::Read(path, limit, text, reason)) {
    error = "cannot read " + path + ": " + reason;
    return false;
  }
  bytes.assign(text.begin(), text.end());
  return true;
}

int LowestSupportedRate() {
  // The engine's own check decides, so this follows it when its limit changes; the loop relies on
  // the engine accepting some rate.
  int rate = 1;
  while (!EqEngine::SupportsSampleRate(rate))
    ++rate;
  return rate;
}

bool SameFile(const std::string& a, const std::string& b) {
  // This comparison needs no existing file, whereas equivalent reports an error when neither file
  // exists; that error counts as "not the same".
  if (PendingFile::Destination(a) == PendingFile::Destination(b)) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string& error) {
  PendingFile pending(path);
  return WriteBytes(pending, bytes, error);
}

bool WriteBytes(PendingFile& file, const std::vector<unsigned char>& bytes, std::string& error) {
  std::ofstream out(file.Path(), std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the last buffered bytes, so a full disk may show up only here; the stream is
  // tested again before Commit.
  if (out) out.close();
  if (!out) {
    error = "cannot write " + file.Target() + ": " + std::strerror(errno);
    return false;
  }
  return file.Commit(error);
}

} // namespace HostCommands
