korvel_add_bench(NAME clap_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clap_bench.cpp
  LIBS korvel_dsp korvel_identity korvel_test_support ${CMAKE_DL_LIBS})
target_include_directories(clap_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(clap_bench PRIVATE KORVEL_CLAP_FILE="${KORVEL_PLUGINS_DIR}/Korvel.clap")
add_dependencies(clap_bench Korvel.clap)
