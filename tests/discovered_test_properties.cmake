# Run by CTest once every test program's tests are listed (each program's
# list is in <program>_TESTS): labels each test with its program and, when
# `slow_tests` names it, `slow`, and gives it both SDL drivers.
foreach(program IN LISTS test_programs)
  foreach(test IN LISTS ${program}_TESTS)
    # "Instance/Suite.Test/parameter" is named "Suite.Test" in slow_tests.
    string(REGEX REPLACE "^[^/.]*/|/[^/]*$" "" base "${test}")
    set(labels ${program})
    list(FIND slow_tests "${program}:${base}" slow)
    if(slow GREATER -1)
      list(APPEND labels slow)
    endif()
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}"
                         ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endforeach()
endforeach()
