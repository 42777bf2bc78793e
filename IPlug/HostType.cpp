/*
 * Turns a free-form host name into a HostType by lower-casing a bounded copy and looking for known
 * fragments in it. A fragment may sit anywhere in the name, so extra words or version text around
 * it do no harm.
 */
#include "IPlug/HostType.h"

#include <cctype>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t kMaxHostNameLength = 255;

// Searched in this order; the first text found anywhere in the host's name decides.
struct HostName {
  const char* text;
  HostType type;
};
// The fragments must be lower case to match the lowered name. Order settles names holding several:
// "Live Logic" yields kHostLive, because "live" stands before "logic".
constexpr HostName kHostNames[] = {
    {"cubase", kHostCubase},
    {"reaper", kHostReaper},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostCakewalk},
    {"samplitude", kHostSamplitude},
    {"fruity", kHostFruity},
    {"live", kHostLive},
    {"melodyne", kHostMelodyne},
    {"vstmanlib", kHostVstManLib},
    {"aulab", kHostAULab},
    {"garageband", kHostGarageBand},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"sawstudio", kHostSawStudio},
    {"logic", kHostLogic},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostPreSonus},
    {"vst3plugintesthost", kHostVst3TestHost},
    {"protools", kHostProTools},
    {"ardour", kHostArdour},
    {"standalone", kHostStandalone},
};

} // namespace

HostType HostTypeFromName(const char* name) {
  if (name == nullptr) return kHostUnknown;
  char lower[kMaxHostNameLength + 1];
  // The unsigned char cast below keeps bytes above 127 in the range std::tolower accepts.
  std::size_t length = 0;
  for (; length < kMaxHostNameLength && name[length] != '\0'; ++length)
    lower[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[length])));
  lower[length] = '\0';

  for (const HostName& host : kHostNames)
    if (std::strstr(lower, host.text) != nullptr) return host.type;
  return kHostUnknown;
}
