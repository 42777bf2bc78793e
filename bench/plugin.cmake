korvel_add_bench(NAME plugin_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/plugin_bench.cpp
                 LIBS korvel_plugin korvel_test_support)
