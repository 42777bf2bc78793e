korvel_add_bench(NAME lv2_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lv2_bench.cpp
  LIBS korvel_identity korvel_dsp korvel_test_support PkgConfig::LV2 ${CMAKE_DL_LIBS})
target_compile_definitions(lv2_bench PRIVATE
  KORVEL_LV2_BINARY="${KORVEL_PLUGINS_DIR}/Korvel.lv2/Korvel.so")
add_dependencies(lv2_bench Korvel.lv2)
