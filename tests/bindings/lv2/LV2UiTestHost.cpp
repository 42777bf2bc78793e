// A small LV2 host for what the test programs cannot do to themselves: it ends its own process
// with a Korvel UI open, or keeps running while the X server under that UI goes away.
//
//   lv2_ui_test_host LV2_PATH exit          opens the UI, then returns from main with it open
//   lv2_ui_test_host LV2_PATH server-lost   opens the UI, prints "open", then calls idle() until
//                                           the UI reports it is gone (the test ends the X
//                                           server), prints "gone", cleans up and exits 0
//
// Exit status 0 means the host ran to its own end; 3 to 6 name the step that failed. What the
// host keeps open at exit is held in globals, so the leak checker sees it reachable.

#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kPluginUri = "urn:pellwick:korvel";
constexpr const char* kUiUri = "urn:pellwick:korvel:ui";

LilvWorld* world = nullptr;
LilvInstance* instance = nullptr;
Display* hostDisplay = nullptr;
void* uiLibrary = nullptr;
const LV2UI_Descriptor* uiDescriptor = nullptr;
LV2UI_Handle ui = nullptr;
std::vector<std::string>* uris = nullptr;

LV2_URID Map(LV2_URID_Map_Handle, const char* uri) {
  for (std::size_t i = 0; i < uris->size(); ++i)
    if ((*uris)[i] == uri) return static_cast<LV2_URID>(i + 1);
  uris->push_back(uri);
  return static_cast<LV2_URID>(uris->size());
}

void Write(LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}

LV2_URID_Map uridMap{nullptr, Map};
LV2_Feature mapFeature{LV2_URID__map, &uridMap};

bool OpenPlugin() {
  world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* uri = lilv_new_uri(world, kPluginUri);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  lilv_node_free(uri);
  if (!plugin) return false;
  static const LV2_Feature* features[] = {&mapFeature, nullptr};
  instance = lilv_plugin_instantiate(plugin, 48000.0, features);
  return instance != nullptr;
}

bool OpenUi() {
  LilvNode* pluginUri = lilv_new_uri(world, kPluginUri);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
  lilv_node_free(pluginUri);
  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  LilvNode* uiUri = lilv_new_uri(world, kUiUri);
  const LilvUI* found = lilv_uis_get_by_uri(uis, uiUri);
  lilv_node_free(uiUri);
  if (!found) {
    lilv_uis_free(uis);
    return false;
  }
  char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(found)), nullptr);
  char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(found)), nullptr);
  lilv_uis_free(uis);
  uiLibrary = dlopen(binary, RTLD_NOW);
  lilv_free(binary);
  const auto entry =
      uiLibrary ? reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(uiLibrary, "lv2ui_descriptor"))
                : nullptr;
  uiDescriptor = entry ? entry(0) : nullptr;
  if (!uiDescriptor) {
    lilv_free(bundle);
    return false;
  }
  const Window parent =
      XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 0, 0, 800, 260, 0, 0, 0);
  XMapWindow(hostDisplay, parent);
  XSync(hostDisplay, False);
  LV2_Feature parentFeature{LV2_UI__parent,
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
  LV2_Feature accessFeature{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance)};
  const LV2_Feature* features[] = {&mapFeature, &parentFeature, &accessFeature, nullptr};
  LV2UI_Widget widget = nullptr;
  ui = uiDescriptor->instantiate(uiDescriptor, kPluginUri, bundle, &Write, nullptr, &widget,
                                 features);
  lilv_free(bundle);
  return ui != nullptr;
}

// Idle calls as a host makes them, for at most `milliseconds`; the last call's answer.
int Idle(int milliseconds) {
  const auto idle =
      static_cast<const LV2UI_Idle_Interface*>(uiDescriptor->extension_data(LV2_UI__idleInterface));
  if (!idle) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  int answer = 0;
  while (answer == 0 && std::chrono::steady_clock::now() < end) {
    answer = idle->idle(ui);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return answer;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LV2_PATH exit|server-lost\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[2];
  setenv("LV2_PATH", argv[1], 1);
  uris = new std::vector<std::string>;
  hostDisplay = XOpenDisplay(nullptr);
  if (!hostDisplay) return 3;
  if (!OpenPlugin()) return 4;
  if (!OpenUi()) return 5;
  if (Idle(200) != 0) return 6;
  std::printf("open\n");
  std::fflush(stdout);
  if (mode == "exit") return 0; // the UI and the instance stay open
  if (Idle(20000) == 0) return 6;
  std::printf("gone\n");
  std::fflush(stdout);
  // The host's own connection broke too; it is not touched again.
  uiDescriptor->cleanup(ui);
  ui = nullptr;
  lilv_instance_free(instance);
  instance = nullptr;
  lilv_world_free(world);
  world = nullptr;
  return 0;
}
