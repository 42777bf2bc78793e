korvel_add_bench(NAME vst3_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vst3_bench.cpp
  LIBS korvel_dsp korvel_identity korvel_test_support korvel_vst3_interface ${CMAKE_DL_LIBS})
target_compile_definitions(vst3_bench PRIVATE
  KORVEL_VST3_BINARY="${KORVEL_PLUGINS_DIR}/Korvel.vst3/Contents/x86_64-linux/Korvel.so")
add_dependencies(vst3_bench Korvel.vst3)
