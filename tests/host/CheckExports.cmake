# Fails unless the module's dynamic symbol table defines exactly the expected entry points:
# by default the AAX module's seven, otherwise the sorted list given as EXPECTED.
#   cmake -DMODULE=path/to/Korvel.aaxplugin -P CheckExports.cmake
#   cmake -DMODULE=path/to/Korvel.lv2/Korvel.so -DEXPECTED=lv2_descriptor -P CheckExports.cmake
execute_process(COMMAND nm -D --defined-only ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
if(DEFINED EXPECTED)
  set(expected ${EXPECTED})
else()
  set(expected ACFCanUnloadNow ACFGetClassFactory ACFGetSDKVersion ACFRegisterComponent
               ACFRegisterPlugin ACFShutdown ACFStartup)
endif()
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "the module exports ${names}; expected only ${expected}")
endif()
