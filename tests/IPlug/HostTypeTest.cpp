/*
 * Checks how a free-form host name is mapped to a host type, including null, empty and ambiguous
 * names and the limit on how much text is searched.
 */
#include "IPlug/HostType.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(HostType, IdentifiesHostByName) {
  struct Case {
    const char* name;
    HostType type;
  };
  for (const Case& c : {Case{"REAPER", kHostReaper}, Case{"Steinberg Nuendo 12", kHostNuendo},
                        Case{"Ableton Live", kHostLive}, Case{"Pro Tools", kHostUnknown},
                        Case{"ProTools", kHostProTools}, Case{"Cubase and Nuendo", kHostCubase},
                        Case{"Nuendo with Cubase", kHostCubase}, // table order decides
                        Case{"", kHostUnknown}, Case{nullptr, kHostUnknown}}) {
    EXPECT_EQ(HostTypeFromName(c.name), c.type) << (c.name ? c.name : "null");
  }
  // Only the first 255 characters are searched.
  EXPECT_EQ(HostTypeFromName((std::string(251, ' ') + "reaper").c_str()), kHostUnknown);
  // 249 spaces plus six letters end exactly at character 255; with 251 spaces only "reap" falls
  // inside the limit.
  EXPECT_EQ(HostTypeFromName((std::string(249, ' ') + "reaper").c_str()), kHostReaper);
}

} // namespace
