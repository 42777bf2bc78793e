# The LV2 host binding: IPlugLV2 with the descriptor entry point, and the Turtle writer the
# bundle's build-time generator uses. Included from IPlug/CMakeLists.txt; the plug-in module
# defines MakeLV2Plug, LV2PluginUri and LV2SupportsSampleRate.
pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET GLOBAL lv2)

add_library(korvel_lv2_binding STATIC ${CMAKE_CURRENT_SOURCE_DIR}/IPlugLV2.cpp)
target_include_directories(korvel_lv2_binding PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(korvel_lv2_binding PUBLIC korvel_core PkgConfig::LV2)
set_target_properties(korvel_lv2_binding PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                    VISIBILITY_INLINES_HIDDEN ON)

# The UI, in the plug-in's own binary (it reaches its instance through instance-access and opens
# that instance's editor on an X11 screen). Objects, so its lv2ui_descriptor is linked in though
# nothing of the module refers to it.
add_library(korvel_lv2_ui OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/IPlugLV2UI.cpp)
target_link_libraries(korvel_lv2_ui PUBLIC korvel_lv2_binding korvel_graphics korvel_window_x11)
set_target_properties(korvel_lv2_ui PROPERTIES CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)

add_library(korvel_lv2_turtle STATIC ${CMAKE_CURRENT_SOURCE_DIR}/IPlugLV2_Turtle.cpp
                                     ${CMAKE_CURRENT_SOURCE_DIR}/IPlugLV2UI_Turtle.cpp)
target_link_libraries(korvel_lv2_turtle PUBLIC korvel_lv2_binding)
