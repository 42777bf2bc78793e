# The LV2 host binding: IPlugLV2 with the descriptor entry point, and the Turtle writer the
# bundle's build-time generator uses. Included from IPlug/CMakeLists.txt; the plug-in module
# defines MakeLV2Plug, LV2PluginUri and LV2SupportsSampleRate.
pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET GLOBAL lv2)

add_library(korvel_lv2_binding STATIC ${CMAKE_CURRENT_SOURCE_DIR}/IPlugLV2.cpp)
target_include_directories(korvel_lv2_binding PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(korvel_lv2_binding PUBLIC korvel_core PkgConfig::LV2)
set_target_properties(korvel_lv2_binding PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                    VISIBILITY_INLINES_HIDDEN ON)

add_library(korvel_lv2_turtle STATIC ${CMAKE_CURRENT_SOURCE_DIR}/IPlugLV2_Turtle.cpp)
target_link_libraries(korvel_lv2_turtle PUBLIC korvel_lv2_binding)
