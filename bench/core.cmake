korvel_add_bench(NAME core_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core_bench.cpp LIBS korvel_core)
