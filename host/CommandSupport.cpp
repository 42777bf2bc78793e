#include "host/Commands.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace HostCommands {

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

bool ApplySetting(PluginInstance& instance, const std::string& setting) {
  const std::size_t equals = setting.find('=');
  if (equals == std::string::npos || equals == 0) {
    Fail("--set takes NAME=VALUE, not \"" + setting + "\"");
    return false;
  }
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

std::string ValueWithUnit(const std::string& text, const std::string& unit) {
  if (unit.empty() || text.size() <= unit.size() ||
      text.compare(text.size() - unit.size(), unit.size(), unit) != 0)
    return text;
  return text.substr(0, text.size() - unit.size()) + " " + unit;
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string& error) {
  const std::filesystem::path target(path);
  // A hidden name beside the target, unique to this process.
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".partial-";
  hidden += std::to_string(getpid());
  const std::filesystem::path temporary = target.parent_path() / hidden;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out)
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      error = "cannot write " + path;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    error = "cannot write " + path + ": " + ec.message();
    return false;
  }
  return true;
}

} // namespace HostCommands
