# The AAX host binding: IPlugAAX, its parameter and chunk bridge, the render path, the
# description and the editor bridge. Included from IPlug/CMakeLists.txt; the plug-in defines MakePlug.
add_library(korvel_aax_binding STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/AAXHostWindowSystem.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AAX_CEffectGUI_IPLUG.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AAX_CIPlugTaperDelegate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IPlugAAX.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IPlugAAX_CIPlugParameters.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IPlugAAX_Describe.cpp)
target_include_directories(korvel_aax_binding PUBLIC ${PROJECT_SOURCE_DIR})
# The editor bridge opens the plug-in's graphics object, so the binding needs the graphics library.
target_link_libraries(korvel_aax_binding PUBLIC korvel_core korvel_graphics korvel_aax)
set_target_properties(korvel_aax_binding PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                    VISIBILITY_INLINES_HIDDEN ON)
