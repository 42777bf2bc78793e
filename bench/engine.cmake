korvel_add_bench(NAME engine_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_bench.cpp LIBS korvel_dsp korvel_identity)
