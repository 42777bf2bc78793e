# peers_bench: Korvel's LV2 bundle beside the Debian peer plug-ins, run through lilv
# (`make bench-peers`). Built only when lilv is found; its program lives in bench/peers/,
# so `make bench`, which runs bench/*_bench, leaves it to its own target.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(KORVEL_PEERS_LILV QUIET IMPORTED_TARGET lilv-0)
endif()
if(KORVEL_PEERS_LILV_FOUND)
  korvel_add_bench(NAME peers_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/peers/PeersBench.cpp
                   LIBS PkgConfig::KORVEL_PEERS_LILV)
  target_compile_definitions(peers_bench PRIVATE KORVEL_BUILD_DIR="${PROJECT_BINARY_DIR}"
                                                 KORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(peers_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                               ${CMAKE_CURRENT_BINARY_DIR}/peers)
else()
  message(STATUS "lilv not found: peers_bench is not built")
endif()
