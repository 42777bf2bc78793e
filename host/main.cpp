// korvel-host: loads the Korvel plug-in module the way a host does and runs audio through it.

#include "host/Commands.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Printed verbatim, line breaks included. The raw string ends at the first closing parenthesis
// directly followed by a double quote, so the text must not contain that pair. The six command
// names here match the comparisons in main; a command added or renamed there needs its entry
// changed here too.
constexpr const char* kHelp = R"(usage: korvel-host [--module PATH] COMMAND [ARGUMENTS]

Loads the Korvel plug-in module (Korvel.aaxplugin) the way a host does and runs audio through it.
The module is looked for beside this program unless --module names it.

commands:
  describe [--json]
      What the host learns from the module: names, maker, category, ids, package version,
      latency, the components (channels, stem formats, native and AudioSuite ids) and every
      host parameter (id, name, type, min, max, default, steps, unit label).
  render IN OUT [--set NAME=VALUE]... [--automate NAME=T:V[,T:V]...]... [--preset NAME]
                [--load-state FILE] [--save-state FILE] [--block FRAMES] [--master-bypass]
                [--quiet]
      Renders IN (WAV, AIFF, FLAC, Ogg, ...; mono or stereo) at its own sample rate into OUT, a
      32-bit float WAV with the same rate and channels, in blocks of FRAMES (default 512).
      NAME is a parameter's name (any case) or its host id 1 to 16; VALUE is in the parameter's
      own units, "on"/"off" for switches. --load-state sets a saved chunk first, --preset
      applies a user preset, then the --set values follow in order; --save-state writes the
      plug-in's chunk after rendering. --master-bypass turns on the host's master bypass.
      --automate draws a lane for one parameter ("Master Bypass" is the host's bypass): value
      V at T seconds, straight lines between the points, held before the first and after the
      last, a time given twice makes a step; the value at the start of each block goes to the
      plug-in as host automation (--block 1 plays a lane sample by sample).
      --quiet drops the progress bar, the summary and the plug-in's assertion reports.
  state show FILE
      Decodes a saved chunk: version, preset name, editor scale and every parameter's value.
  presets list
  presets show NAME
  presets save NAME [--set NAME=VALUE]...
      The user presets as the plug-in's presets manager keeps them.
  editor --screenshot OUT.png [--dpi N] [--set NAME=VALUE]... [ACTION]...
      Opens the plug-in's editor in a host window on a headless screen of N dots per inch
      (default 96), applies the actions in order, lets a redraw happen, writes the editor
      window's pixels to OUT.png and prints the plug-in's preset name and every parameter's
      final value. Coordinates are the editor window's pixels. Actions:
        --click X,Y   --double-click X,Y   --right-click X,Y
        --drag X,Y,DX,DY          press, move by DX,DY in steps, release
        --wheel X,Y,NOTCHES       positive turns away from the user
        --key NAME                Enter, Escape, Tab, Up, Down, A..Z, 0..9, F1..F12, ...
        --type TEXT               characters to the focused window (the text entry box)
        --choose N | --choose N,M answer the next popup menu: entry N (1 first), or entry M of
                                  the submenu at N
        --dismiss                 dismiss the next popup menu
        --save-name TEXT          answer the next file dialog
        --alt --ctrl --shift      held for the next action
  editor --window [--set NAME=VALUE]...
      Opens the plug-in's editor in a window of its own on the X display ($DISPLAY) for a
      person to use; the density comes from the display's Xft.dpi (96 without one). When the
      window is closed, or on Ctrl-C or SIGTERM, prints the preset name and every final value.
  response OUT.png|OUT.svg [--csv FILE] [--rate HZ] [--level DBFS] [--harmonics N]
                           [--set NAME=VALUE]... [--preset NAME] [--load-state FILE]
                           [--compare NAME=VALUE...]
  response OUT.png|OUT.svg --level-sweep FROM:TO [--at HZ] [--csv FILE] [--rate HZ]
                           [--set NAME=VALUE]... [--preset NAME] [--load-state FILE]
      Measures the settings through the module as a mono render at HZ (default 48000, any
      whole number from 21 to 192000) would run them: an exponential sine sweep from 5 Hz to
      the Nyquist frequency at DBFS (default -30), deconvolved with its inverse filter so the
      linear response and each harmonic come apart in time. Draws the linear response's
      magnitude (dB) and phase (degrees, thinner, right-hand axis, the described latency taken
      out) from 10 Hz to the last 1/24-octave step below the Nyquist frequency on a log
      frequency axis, 1200x600, with the settings in a corner. --harmonics N adds a panel
      below (1200x940 in all) with harmonics 2 to N (N from 2 to 9) in dB against the
      fundamental, at the fundamental's frequency, up to where the harmonic reaches the last
      point. --compare measures a second curve with these values applied after the others
      (for example --compare "Mid bypass=on") and draws it over the first. --csv writes
      frequency, magnitude and phase of every point (24 per octave), the second curve's
      columns after them, then h2_db..hN_db (empty where the harmonic passes the last point).
      --level-sweep draws THD and THD+N instead, against the input level from FROM to TO dBFS
      (-120 to 0) in steps of 1 dB, of a sine at HZ (default 1000, a whole number from 10 to
      below a quarter of the rate), with the level where THD reaches 1 % marked; its --csv
      holds level_dbfs, thd_db, thd_n_db, thd_percent and thd_n_percent.

exit status: 0 done, 1 failed (the reason on standard error), 2 usage error.
)";

// Asks the system for the running program's own path instead of using argv[0], so the result does
// not depend on the working directory or on how the program was started. A program at
// /opt/k/korvel-host gives /opt/k/Korvel.aaxplugin.
std::string DefaultModulePath() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so one byte of the buffer is held back for the one added
  // below.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // Without a readable link there is no directory to build on, and the bare file name is returned.
  if (length <= 0) return "Korvel.aaxplugin";
  buffer[length] = '\0';
  return (std::filesystem::path(buffer).parent_path() / "Korvel.aaxplugin").string();
}

} // namespace

// Reads the options that stand before the command, then the command, and hands everything after it
// to that command unparsed. For `--module X render a b`, modulePath is X, command is "render" and
// rest is {a, b}. What the command returns becomes the exit status.
int main(int argc, char** argv) {
  using namespace HostCommands;
  // Comes first so that it has run before Results() is used, which the help branches below already
  // do.
  SeparateResults();
  std::vector<std::string> args(argv + 1, argv + argc);
  // Only a starting value: each --module replaces it, so the last one given counts.
  std::string modulePath = DefaultModulePath();
  std::size_t next = 0;
  // rfind with position 0 can match only at the start, which makes this a "begins with a dash"
  // test. The first argument without a dash ends the loop, so in `render --module X` the option
  // goes to Render. An empty argument has no dash either and is taken as the command.
  while (next < args.size() && args[next].rfind("-", 0) == 0) {
    // Options are handled from left to right, so `--bad --help` stops at the unknown option and
    // never gets here.
    if (args[next] == "--help" || args[next] == "-h") {
      std::fputs(kHelp, Results());
      return kOk;
    }
    if (args[next] == "--module") {
      // Checked before args[next + 1] is read, since --module may be the last argument. Whatever
      // follows is taken as the path, even if it begins with a dash.
      if (next + 1 >= args.size()) return UsageError("--module needs a path");
      modulePath = args[next + 1];
      next += 2;
      continue;
    }
    return UsageError("unknown option " + args[next]);
  }
  // Reached with no arguments at all, or with nothing but --module and its path. The check also
  // guarantees that args[next] below exists.
  if (next >= args.size()) return UsageError("no command given");
  const std::string command = args[next];
  // The extra 1 skips the command itself. As next is below args.size(), the start is at most
  // args.end(), and a command without arguments gets an empty list.
  const Arguments rest(args.begin() + static_cast<long>(next) + 1, args.end());
  // Looks through all the arguments before the command name is compared, so `bogus --help` prints
  // the help and returns kOk. It does not tell options from their values: an argument that is
  // exactly "--help" or "-h" never reaches a command.
  for (const std::string& arg : rest) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, Results());
      return kOk;
    }
  }
  // A file too large for memory must end in a message, not in an abort.
  try {
    // Names are compared exactly, case included. Every branch returns, so at most one command
    // runs.
    if (command == "describe") return Describe(modulePath, rest);
    if (command == "render") return Render(modulePath, rest);
    if (command == "state") return State(modulePath, rest);
    if (command == "presets") return Presets(modulePath, rest);
    if (command == "editor") return Editor(modulePath, rest);
    if (command == "response") return Response(modulePath, rest);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so its handler has to stand first; after the
    // general one it would never be chosen, and the message would be whatever what() returns.
    return Fail("out of memory");
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
  // Reached only when none of the names above matched, and reported as a usage error like a
  // missing command.
  return UsageError("unknown command " + command);
}
