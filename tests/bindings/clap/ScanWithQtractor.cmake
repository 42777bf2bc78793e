# Runs Qtractor's plug-in scanner on one CLAP file, as Qtractor does when it indexes plug-ins, in
# a home folder of its own, and checks that it lists both plug-ins with their audio layouts and
# parameter counts.
#   cmake -DSCANNER=... -DPLUGIN=.../Korvel.clap -DHOME_DIR=... [-DPRELOAD=...] -P ScanWithQtractor.cmake
file(REMOVE_RECURSE ${HOME_DIR})
file(MAKE_DIRECTORY ${HOME_DIR})
file(WRITE ${HOME_DIR}/scan-input.txt "CLAP:${PLUGIN}\n")
set(environment HOME=${HOME_DIR} XDG_CONFIG_HOME=${HOME_DIR}/.config)
if(PRELOAD)
  list(APPEND environment LD_PRELOAD=${PRELOAD} ASAN_OPTIONS=halt_on_error=1:detect_leaks=0)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${SCANNER}
                INPUT_FILE ${HOME_DIR}/scan-input.txt
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result
                TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the scanner failed (${result}):\n${output}\n${errors}")
endif()
string(REGEX MATCHALL "CLAP\\|[^\n]*" lines "${output}")
list(LENGTH lines count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected two plug-ins, the scanner listed ${count}:\n${output}\n${errors}")
endif()
list(GET lines 0 stereo)
list(GET lines 1 mono)
# name | audio in:out | midi in:out | params in:out | flags | path | index | id
foreach(check IN ITEMS "stereo;^CLAP\\|Korvel\\|2:2\\|0:0\\|17:0\\|[^|]*GUI[^|]*\\|${PLUGIN}\\|0\\|"
                       "mono;^CLAP\\|Korvel Mono\\|1:1\\|0:0\\|17:0\\|[^|]*GUI[^|]*\\|${PLUGIN}\\|1\\|")
  list(GET check 0 which)
  list(GET check 1 pattern)
  if(NOT "${${which}}" MATCHES "${pattern}")
    message(FATAL_ERROR "the ${which} plug-in's line is not as expected:\n${${which}}")
  endif()
endforeach()
message(STATUS "${output}")
