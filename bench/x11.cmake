korvel_add_bench(NAME x11_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/x11_bench.cpp
  LIBS korvel_plugin korvel_editor korvel_window_x11 korvel_x11_test_support korvel_test_support)
