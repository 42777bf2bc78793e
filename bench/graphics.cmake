korvel_add_bench(NAME graphics_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/graphics_bench.cpp
  LIBS korvel_graphics)
