/*
 * Plays an audio file through a plug-in instance and writes the result as a float WAV file. Render
 * checks the arguments, reads the whole input into memory and opens its outputs before it loads
 * the module. Automation lanes are then bound to the instance's parameters, and the starting
 * values are applied. RenderBlocks walks the input in blocks, first sending each lane's value
 * through PlayLanes and then rendering. The plug-in's state is taken after the last block, and the
 * audio is committed last.
 */
#include "equaliser/engine/EqEngine.h"
#include "host/AudioFile.h"
#include "host/AutomationLane.h"
#include "host/Commands.h"
#include "host/PendingFile.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace HostCommands {
namespace {

// An empty saveState means no state is written. The lanes are only parsed text and points until
// BindLanes ties them to an instance's parameters, which PlayLanes depends on.
struct RenderOptions {
  std::string input;
  std::string output;
  StartingValues starting;
  std::string saveState;
  std::vector<AutomationLane> lanes;
  int block = 512;
  bool masterBypass = false;
  bool quiet = false;
};

// 1048576 frames, small enough that a checked block length fits an int without loss.
constexpr int kMaxBlock = 1 << 20;

// 0 when parsed, otherwise the exit status of the usage error already printed.
int ParseRenderOptions(const Arguments& args, RenderOptions& options) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The index is captured by reference, so the option's value is read relative to the loop's
    // current position.
    auto value = [&](std::string& out) { return TakeOptionValue(args, i, out); };
    std::string text;
    // A true result means the argument was one of the starting options, well-formed or not; status
    // then says whether it was accepted.
    if (int status = kOk; ParseStartingOption(args, i, options.starting, status)) {
      if (status != kOk) return status;
    } else if (arg == "--save-state") {
      if (!value(options.saveState)) return UsageError("--save-state needs a file");
    } else if (arg == "--block") {
      if (!value(text)) return UsageError("--block needs a frame count");
      char* end = nullptr;
      const long frames = std::strtol(text.c_str(), &end, 10);
      // The end pointer catches trailing text such as "512x". A number too large for long is
      // clamped by strtol to its limits, so the range test refuses it as well.
      if (text.empty() || *end != '\0' || frames < 1 || frames > kMaxBlock)
        return UsageError("--block takes 1 to " + std::to_string(kMaxBlock) + " frames, not " +
                          text);
      options.block = static_cast<int>(frames);
    } else if (arg == "--automate") {
      if (!value(text)) return UsageError("--automate needs NAME=T:V[,T:V]...");
      std::string error;
      // The lane is parsed in place inside the vector. A failed parse leaves an incomplete entry
      // there, which is harmless because the options are given up at once.
      if (!AutomationLane::Parse(text, options.lanes.emplace_back(), error))
        return UsageError(error);
    } else if (arg == "--master-bypass") {
      options.masterBypass = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is not treated as an option and falls through to the file names.
      return UsageError("render does not know the option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return UsageError("render takes an input file and an output file");
  options.input = positional[0];
  options.output = positional[1];
  // Both outputs are opened in the same run, so sharing one file would let one replace the other.
  // This is settled before any file is touched.
  if (!options.saveState.empty() && SameFile(options.output, options.saveState))
    return UsageError("--save-state names the output " + options.output +
                      " (give the state a file of its own)");
  if (!options.saveState.empty() && SameFile(options.input, options.saveState))
    return UsageError("--save-state names the input " + options.input +
                      " (give the state a file of its own)");
  return kOk;
}

// Redraws one line on standard error in place. With 24000 of 96000 frames done, 10 of the 40 cells
// are filled and 25% is shown; a total of zero counts as finished.
void DrawProgress(long long done, long long total) {
  constexpr int kWidth = 40;
  const int filled = total > 0 ? static_cast<int>(done * kWidth / total) : kWidth;
  // The precision cuts the row of marks to the filled cells and the width pads an empty string
  // over the rest, so the literal must be at least kWidth characters long.
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
               kWidth - filled, "", total > 0 ? static_cast<int>(done * 100 / total) : 100);
  std::fflush(stderr);
}

// The bypass is switched on after the starting values, so it wins over a bypass value set among
// them. A lane on the same parameter can still move it during the render.
int SetUp(PluginInstance& instance, const RenderOptions& options) {
  if (!ApplyStartingValues(instance, options.starting)) return kFailed;
  if (options.masterBypass) {
    const PluginInstance::Parameter* bypass = instance.MasterBypass();
    if (!bypass) return Fail("the plug-in has no master bypass");
    instance.SetNormalized(*bypass, 1.0);
  }
  return kOk;
}

// Finds every lane's parameter and reads its values; one parameter takes one lane. 0 when bound,
// otherwise the exit status of the usage error already printed.
int BindLanes(PluginInstance& instance, std::vector<AutomationLane>& lanes) {
  // Each lane is compared with the earlier ones by its bound target, not its text, so two
  // spellings of one parameter are caught too. That is why a lane must be bound before the inner
  // loop runs.
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    std::string error;
    if (!lanes[i].Bind(instance, error)) return UsageError(error);
    for (std::size_t j = 0; j < i; ++j)
      if (lanes[j].Target() == lanes[i].Target())
        return UsageError("--automate \"" + Printable(lanes[i].Text()) +
                          "\": " + lanes[i].Target()->info.name + " has a lane already");
  }
  return kOk;
}

// As a host plays automation: each lane's value at the start of the block goes to the plug-in
// through the host's parameter path, when it differs from the value sent last.
void PlayLanes(PluginInstance& instance, const std::vector<AutomationLane>& lanes,
               std::vector<double>& sent, double seconds) {
  // lanes and sent run in parallel, one entry per lane. A value the plug-in refuses to map is
  // skipped, leaving the parameter at what it last received.
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    double normalized = 0.0;
    if (!instance.NormalizedFromReal(*lanes[i].Target(), lanes[i].ValueAt(seconds), normalized) ||
        normalized == sent[i])
      continue;
    instance.SetNormalized(*lanes[i].Target(), normalized);
    sent[i] = normalized;
  }
}

// Runs `input` through the instance block by block into `writer`, playing the lanes; the seconds
// the plug-in spent rendering (writing the file is not counted).
double RenderBlocks(PluginInstance& instance, const AudioData& input, const RenderOptions& options,
                    bool progress, AudioFile::FloatWavWriter& writer) {
  const int block = options.block;
  // NaN compares unequal to everything, so the first value each lane maps is sent whatever it is.
  std::vector<double> sent(options.lanes.size(), std::nan(""));
  const std::size_t channels = input.channels.size();
  const long long total = input.Frames();
  // No block is longer than the input, so a 1000-frame file needs only 1000 samples per channel
  // even with a much larger block. An empty input gives empty buffers and the loop never runs.
  std::vector<std::vector<float>> output(
      channels, std::vector<float>(static_cast<std::size_t>(std::min<long long>(block, total))));
  std::vector<const float*> in(channels);
  std::vector<float*> out(channels);
  for (std::size_t c = 0; c < channels; ++c)
    out[c] = output[c].data();
  std::chrono::steady_clock::duration rendering{};
  for (long long start = 0; start < total; start += block) {
    // The last block may be short: 1000 frames in blocks of 512 render as 512 and 488.
    const int frames = static_cast<int>(std::min<long long>(block, total - start));
    for (std::size_t c = 0; c < channels; ++c)
      in[c] = input.channels[c].data() + start;
    // Lanes are read once per block, at its first frame: with 512 frames at 48000 Hz the second
    // block uses the value at about 0.0107 s. A smaller block therefore follows a lane more
    // closely.
    PlayLanes(instance, options.lanes, sent, static_cast<double>(start) / input.sampleRate);
    const auto started = std::chrono::steady_clock::now();
    instance.Render(in.data(), out.data(), frames);
    rendering += std::chrono::steady_clock::now() - started;
    writer.Write(out.data(), frames);
    // start is a multiple of block, so the quotient is the block's index and the bar is redrawn on
    // every 64th block.
    if (progress && (start / block) % 64 == 0) DrawProgress(start + frames, total);
  }
  if (progress) {
    // The last redraw in the loop can fall short of the end, so the full bar is drawn once more
    // before the line is closed.
    DrawProgress(total, total);
    std::fprintf(stderr, "\n");
  }
  return std::chrono::duration<double>(rendering).count();
}

} // namespace

int Render(const std::string& modulePath, const Arguments& args) {
  RenderOptions options;
  if (const int status = ParseRenderOptions(args, options); status != kOk) return status;

  std::string error;
  AudioData input;
  if (!AudioFile::Read(options.input, input, error)) return Fail(error);
  // Fewer frames than announced is a warning, not a failure, and it is printed even with --quiet.
  if (input.announcedFrames > input.Frames())
    std::fprintf(stderr, "korvel-host: %s announces %lld frames but holds %lld: rendering those\n",
                 options.input.c_str(), input.announcedFrames, input.Frames());
  const int channels = static_cast<int>(input.channels.size());
  // Two channel counts are let through, which the mono or stereo wording of the closing summary
  // relies on.
  if (channels != 1 && channels != 2)
    return Fail(options.input + " has " + std::to_string(channels) +
                " channels: Korvel takes mono or stereo input");
  if (!EqEngine::SupportsSampleRate(input.sampleRate))
    return Fail(options.input + " is at " + std::to_string(input.sampleRate) +
                " Hz: Korvel needs a sample rate of at least " +
                std::to_string(LowestSupportedRate()) + " Hz");
  // Outputs are opened first, so one that cannot be written is reported before any rendering,
  // and neither appears unless the whole render succeeds.
  AudioFile::FloatWavWriter writer(options.output);
  if (!writer.Open(input.sampleRate, channels, error)) return Fail(error);
  std::optional<PendingFile> stateFile;
  if (!options.saveState.empty() && !stateFile.emplace(options.saveState).Create(error))
    return Fail(error);

  auto module = LoadModule(modulePath, options.quiet);
  if (!module) return kFailed;
  // The instance is declared after the module, so it is destroyed first; the module's destructor
  // shuts the module down and requires every instance to be gone.
  auto instance = PluginInstance::Create(*module, channels, input.sampleRate, error);
  if (!instance) return Fail(error);
  // Binding comes first, so a lane that names no parameter ends as a usage error before any value
  // is changed.
  if (const int status = BindLanes(*instance, options.lanes); status != kOk) return status;
  if (const int status = SetUp(*instance, options); status != kOk) return status;

  // The bar relies on carriage returns, so it is left out when standard error goes to a file or a
  // pipe.
  const bool progress = !options.quiet && isatty(STDERR_FILENO);
  const double seconds = RenderBlocks(*instance, input, options, progress, writer);
  // Taken after rendering, the state holds the values the lanes ended on, not the starting ones.
  // If it cannot be had, the audio is not committed either.
  if (stateFile) {
    std::vector<unsigned char> bytes;
    if (const AAX_Result result = instance->GetState(bytes); result != AAX_SUCCESS)
      return Fail("the plug-in gave no state (result " + std::to_string(result) + ")");
    if (!WriteBytes(*stateFile, bytes, error)) return Fail(error);
  }
  if (!writer.Commit(error)) return Fail(error);
  if (!options.quiet) {
    const long long total = input.Frames();
    const double audioSeconds =
        input.sampleRate > 0 ? static_cast<double>(total) / input.sampleRate : 0.0;
    // 480000 frames at 48000 Hz are 10 s of audio; rendered in 0.05 s, that is 200x realtime. An
    // empty input spends no time rendering and prints 0.0x instead of dividing by zero.
    std::fprintf(
        Results(),
        "rendered %lld frames (%.2f s of %s audio at %d Hz) in %.3f s, %.1fx realtime: %s\n", total,
        audioSeconds, channels == 1 ? "mono" : "stereo", input.sampleRate, seconds,
        seconds > 0.0 ? audioSeconds / seconds : 0.0, options.output.c_str());
  }
  return kOk;
}

} // namespace HostCommands
