# Project-wide compile settings. Every target gets the warnings as errors; the
# sanitizer build instruments everything, including the test programs.
add_compile_options(-Wall -Wextra -Werror)

# Floating-point results must follow the formulas as written (the band filters'
# denormal flush depends on it), so fast-math style options are never used.
add_compile_options(-fno-fast-math)

if(KORVEL_ASSERTIONS)
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
    string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_${config} "${CMAKE_C_FLAGS_${config}}")
  endforeach()
endif()

if(KORVEL_SANITIZE AND KORVEL_SANITIZE_THREAD)
  message(FATAL_ERROR "KORVEL_SANITIZE and KORVEL_SANITIZE_THREAD exclude each other: one sanitizer build each")
endif()

if(KORVEL_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(KORVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
