# Run by CTest once every test program's tests are listed (each program's
# list is in <program>_TESTS): labels each test with its program and, when
# `slow_tests` names it, `slow`, and gives it both SDL drivers (and the JPEG
# tests their leak-check setting).
foreach(program IN LISTS test_programs)
  foreach(test IN LISTS ${program}_TESTS)
    # "Instance/Suite.Test/parameter" is named "Suite.Test" in slow_tests.
    string(REGEX REPLACE "^[^/.]*/|/[^/]*$" "" base "${test}")
    set(labels ${program})
    list(FIND slow_tests "${program}:${base}" slow)
    if(slow GREATER -1)
      list(APPEND labels slow)
    endif()
    set(environment "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
    # The JPEG tests open the independent decoder with dlopen, and its
    # thread-local word lives in dynamic TLS, which this system's leak checker
    # misreads and crashes on at exit. Our JPEG code keeps nothing in TLS, so
    # leaving TLS out of the leak scan can only report more, never hide a leak.
    if(program STREQUAL "test_jpeglib")
      list(APPEND environment "LSAN_OPTIONS=use_tls=0")
    endif()
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}" ENVIRONMENT "${environment}")
  endforeach()
endforeach()
