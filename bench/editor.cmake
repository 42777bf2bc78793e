korvel_add_bench(NAME editor_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_bench.cpp
  LIBS korvel_plugin korvel_editor korvel_test_support)
