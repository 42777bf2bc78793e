# Tests of the AAX binding over a plug-in of the tests' own; the host's side comes from the host
# library. Included from tests/IPlug/CMakeLists.txt.
korvel_add_test(NAME IPlug_aax_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AAXBindingTest.cpp
  LIBS korvel_aax_binding korvel_hostside korvel_graphics)
