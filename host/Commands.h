#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PendingFile;
class PluginInstance;
class PluginModule;

// The commands of korvel-host. Each takes the arguments after its name and returns the exit
// status: 0 done, 1 failed (a one-line message on standard error), 2 usage error.
namespace HostCommands {

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

using Arguments = std::vector<std::string>;

int Describe(const std::string& modulePath, const Arguments& args);
int Render(const std::string& modulePath, const Arguments& args);
int State(const std::string& modulePath, const Arguments& args);
int Presets(const std::string& modulePath, const Arguments& args);
int Editor(const std::string& modulePath, const Arguments& args);
int Response(const std::string& modulePath, const Arguments& args);

// Shared by the commands.
// Where the commands print their results: the program's standard output. The plug-in may print
// to standard output too (its presets manager reports failures there); SeparateResults, called
// once at start, points file descriptor 1 at standard error and keeps the real standard output
// for Results(), so describe --json and the other results stay clean.
void SeparateResults();
std::FILE* Results();
int Fail(const std::string& message);
int UsageError(const std::string& message);
// Loads the module (quietly when asked); null after printing the reason.
std::unique_ptr<PluginModule> LoadModule(const std::string& path, bool quiet = false);
// The value of the option at args[i]: the next argument, with i moved onto it; false when the
// option is the last argument.
bool TakeOptionValue(const Arguments& args, std::size_t& i, std::string& out);
// True for text of the shape "NAME=VALUE" with a non-empty name; a --set argument of another
// shape is a usage error.
bool IsSetting(const std::string& text);
// Applies "NAME=VALUE" as a host automation value; false after printing the reason.
bool ApplySetting(PluginInstance& instance, const std::string& setting);
// The values a command starts from: --load-state FILE, --preset NAME and any number of
// --set NAME=VALUE.
struct StartingValues {
  std::string stateFile;
  std::string preset;
  std::vector<std::string> settings;
};
// True when args[i] is --set, --preset or --load-state; `status` is then kOk, with i moved onto
// the option's value, or the exit status of the usage error already printed.
bool ParseStartingOption(const Arguments& args, std::size_t& i, StartingValues& values,
                         int& status);
// Applies the starting values in this order: a saved chunk (when `stateFile` is not empty), a
// user preset (when `preset` is not empty), then the settings; false after printing the reason.
bool ApplyStartingValues(PluginInstance& instance, const StartingValues& values);
// Text from a file or the plug-in made safe for one line of a terminal: control bytes other than
// tab (a line feed, an escape sequence's ESC, NUL) are shown as \xNN; other bytes pass unchanged.
std::string Printable(std::string_view text);
// The plug-in's value text with a space between number and unit ("500Hz" -> "500 Hz",
// "-3.5dB" -> "-3.5 dB"); a text that does not start with a number ("on") stays as it is.
std::string ValueWithUnit(const std::string& text);
// A whole regular file of at most `limit` bytes (a link to one is fine); a folder, FIFO, device
// or larger file is refused with the reason, without blocking.
bool ReadBytes(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
               std::string& error);
// The lowest whole rate in Hz at which the plug-in's chain is stable; below it the plug-in would
// only pass the audio through.
int LowestSupportedRate();
// Two names for one file: the same file once links, "." and ".." are resolved, or two names
// of one existing file (a hard link).
bool SameFile(const std::string& a, const std::string& b);
// Through a PendingFile for `path`, put in place when complete.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string& error);
bool WriteBytes(PendingFile& file, const std::vector<unsigned char>& bytes, std::string& error);

} // namespace HostCommands
