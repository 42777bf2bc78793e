korvel_add_bench(NAME host_render_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/host_render_bench.cpp
  LIBS korvel_hostside korvel_test_support)
target_compile_definitions(host_render_bench PRIVATE
  KORVEL_MODULE_PATH="$<TARGET_FILE:Korvel.aaxplugin>")
add_dependencies(host_render_bench Korvel.aaxplugin)
