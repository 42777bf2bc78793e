# Runs Ardour's VST3 scanner on BUNDLE with HOME at HOME_DIR (emptied first) and fails unless it
# lists both Korvel classes with the vendor, category and bus counts and reports no error.
#   cmake -DSCANNER=... -DLIBRARY_PATH=... -DBUNDLE=... -DHOME_DIR=... -P RunArdourScanner.cmake
if(NOT EXISTS ${SCANNER})
  message(FATAL_ERROR "Ardour's VST3 scanner is not installed (${SCANNER}); scripts/install-deps installs it")
endif()
file(REMOVE_RECURSE ${HOME_DIR})
file(MAKE_DIRECTORY ${HOME_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${HOME_DIR} LD_LIBRARY_PATH=${LIBRARY_PATH}
          ${SCANNER} -v -f ${BUNDLE}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
set(all "${output}${errors}")
message("${all}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the scanner failed (${status})")
endif()
if(all MATCHES "\\[(Error|Warning)\\]")
  message(FATAL_ERROR "the scanner reported an error")
endif()
foreach(expected
    "<VST3Info uid=\"8F9E5E7CB6BFE12DA7C5AEAEDD755E12\" name=\"Korvel\" vendor=\"Pellwick\" category=\"Fx\\|EQ\" [^>]*n_inputs=\"2\" n_outputs=\"2\" n_aux_inputs=\"0\" n_aux_outputs=\"0\""
    "<VST3Info uid=\"723D0BE53D5FB61725496B96A6476885\" name=\"Korvel Mono\" vendor=\"Pellwick\" category=\"Fx\\|EQ\" [^>]*n_inputs=\"1\" n_outputs=\"1\" n_aux_inputs=\"0\" n_aux_outputs=\"0\""
    "Found Plugin: Korvel\n"
    "Found Plugin: Korvel Mono\n")
  if(NOT all MATCHES "${expected}")
    message(FATAL_ERROR "the scanner's output lacks ${expected}")
  endif()
endforeach()
