#pragma once

#include <string>

// The port layout of one LV2 plug-in of a binding: audio inputs, audio outputs, one control
// input per parameter in parameter order, the host's "enabled" switch and the latency output.
// The binding's connect_port and the Turtle generator both read port numbers from here.
struct LV2PortLayout {
  int channels = 0;   // audio inputs, and as many outputs
  int parameters = 0; // control inputs

  int FirstInput() const { return 0; }
  int FirstOutput() const { return channels; }
  int FirstParameter() const { return 2 * channels; }
  int EnabledPort() const { return 2 * channels + parameters; }
  int LatencyPort() const { return EnabledPort() + 1; }
  int PortCount() const { return LatencyPort() + 1; }
};

// The plug-ins a module holds, in lv2_descriptor's order: every channel (2) under the plug-in's
// URI, then mono under the URI with ":mono" added.
inline std::string LV2MonoUri(const std::string& uri) {
  return uri + ":mono";
}
// The URI of the plug-ins' editor UI (both plug-ins share it): the URI with ":ui" added.
inline std::string LV2UiUri(const std::string& uri) {
  return uri + ":ui";
}
