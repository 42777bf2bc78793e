# Tests of the AAX binding over a plug-in of the tests' own; the host's side comes from the host
# library. Included from tests/IPlug/CMakeLists.txt.
if(TARGET korvel_aax_binding AND TARGET korvel_hostside)
  set(aax_binding_test_libs korvel_aax_binding korvel_hostside)
  if(TARGET korvel_graphics)
    list(APPEND aax_binding_test_libs korvel_graphics)
  endif()
  korvel_add_test(NAME IPlug_aax_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AAXBindingTest.cpp
    LIBS ${aax_binding_test_libs})
endif()
