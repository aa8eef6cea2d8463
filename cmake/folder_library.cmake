# folder_library(NAME DIRS [LINKS ...]): a static library of every .cpp in
# DIRS (one folder, or a list of them) and their sub-folders, with the
# repository root as include root. A sub-folder with its own CMakeLists.txt
# builds on its own and is left out.
function(folder_library name dirs)
  list(TRANSFORM dirs APPEND /*.cpp OUTPUT_VARIABLE source_patterns)
  list(TRANSFORM dirs APPEND /*/CMakeLists.txt OUTPUT_VARIABLE own_build_patterns)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${source_patterns})
  file(GLOB_RECURSE own_builds CONFIGURE_DEPENDS ${own_build_patterns})
  foreach(own_build ${own_builds})
    get_filename_component(own_dir ${own_build} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${own_dir}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    # A folder whose headers exist before its first source file.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(${name} ${scope} ${ARGN})
  endif()
endfunction()

# The programs a user runs (and the modules they load) share one folder.
function(novel_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NOVEL_BIN_DIR}
                                             LIBRARY_OUTPUT_DIRECTORY ${NOVEL_BIN_DIR})
endfunction()
