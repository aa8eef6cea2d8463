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

# novel_module(TARGET FILE_NAME SOURCES...): a module a program loads by file
# name from its own folder, showing only its entry points; the libraries it
# links stay private, so their names never meet the program's.
function(novel_module target file_name)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${file_name}
                                             CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
  # clang leaves the sanitizer run-time to the program that loads the module.
  if(NOT ((NOVEL_SANITIZE OR NOVEL_FUZZ) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  novel_program(${target})
endfunction()
