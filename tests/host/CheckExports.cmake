# Fails unless the module's dynamic symbol table defines exactly the seven entry points.
#   cmake -DMODULE=path/to/Korvel.aaxplugin -P CheckExports.cmake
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
set(expected ACFCanUnloadNow ACFGetClassFactory ACFGetSDKVersion ACFRegisterComponent
             ACFRegisterPlugin ACFShutdown ACFStartup)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "the module exports ${names}; expected only ${expected}")
endif()
