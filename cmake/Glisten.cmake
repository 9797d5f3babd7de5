# Build helpers shared by every library of the project.

# Compiler launcher: ccache when present.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Warnings and floating-point rules for every target of the project. The CI
# build (scripts/test.sh) makes warnings errors; headers of other projects
# come in as system headers and do not count.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(GLISTEN_WERROR)
  add_compile_options(-Werror)
endif()

# The test build can make allocations and file calls fail (the fault sweeps);
# the release build compiles those injection points away.
if(GLISTEN_TESTS)
  add_compile_definitions(GLISTEN_FAULT_INJECTION=1)
endif()

if(GLISTEN_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(GLISTEN_SANITIZE)
  add_compile_options(-fsanitize=${GLISTEN_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${GLISTEN_SANITIZE})
endif()

# Fuzzing builds (clang): coverage instrumentation for every library.
if(GLISTEN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Test programs are compiled without optimisation: their code is mostly the
# expansion of the test macros, which costs far more to optimise than it gains
# at run time. Nor is their own code checked for undefined behaviour (a third
# of their compile time): the libraries they test keep the build's own flags
# and sanitizers, AddressSanitizer covers the test code too.
set(GLISTEN_TEST_COMPILE_OPTIONS -O0)
if(GLISTEN_SANITIZE MATCHES "undefined")
  list(APPEND GLISTEN_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
endif()
# GLISTEN_TEST_DEBUGINFO (e.g. -g0 in CI) overrides the test programs' debug
# information; the libraries keep the build's.
if(GLISTEN_TEST_DEBUGINFO)
  list(APPEND GLISTEN_TEST_COMPILE_OPTIONS ${GLISTEN_TEST_DEBUGINFO})
endif()

# glisten_library(NAME SOURCES... [LINK libs...])
#   A shared engine library whose public headers live in NAME/include and
#   whose sources live in NAME/src. Sources are globbed so that new files of a
#   family need no edit here.
function(glisten_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} SHARED ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  string(TOUPPER ${name} _up)
  target_compile_definitions(${name} PRIVATE ${_up}_BUILDING=1)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# glisten_tests(NAME LINK libs...)
#   The tests of a library, NAME/tests/*_test.cpp, built as one program per
#   family (the file name up to its first "_"): NAME_FAMILY_tests compiles the
#   family's test files as one translation unit, each file inside a namespace
#   of its own so that their file-local names never meet, after the headers
#   they include. Other .cpp files in tests/ are compiled once (an object
#   library, NAME_testhelpers) and linked into every program.
#   Every test file stays one CTest test, NAME.STEM, which runs only that
#   file's tests (--glisten_test_file, see testsupport/test_main.cpp).
#   glisten_test_program(NAME STEM OUT) names the program of a test file.
function(glisten_test_program name stem out)
  string(REGEX MATCH "^[^_]+" _family ${stem})
  set(${out} ${name}_${_family}_tests PARENT_SCOPE)
endfunction()

function(glisten_tests name)
  if(NOT GLISTEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  file(GLOB _tests CONFIGURE_DEPENDS ${_dir}/*_test.cpp)
  file(GLOB _shared CONFIGURE_DEPENDS ${_dir}/*.cpp)
  list(REMOVE_ITEM _shared ${_tests} "")
  # The headers a test file includes are read here, so a change to a test
  # file runs the configuration again (it takes a moment).
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tests})
  set(_families)
  foreach(_t ${_tests})
    get_filename_component(_stem ${_t} NAME_WE)
    glisten_test_program(${name} ${_stem} _exe)
    list(APPEND _families ${_exe})
    list(APPEND _files_${_exe} ${_t})
  endforeach()
  list(REMOVE_DUPLICATES _families)
  # The other sources of tests/ (fixture writers, helpers) are compiled once
  # for all of the library's programs.
  set(_helpers)
  if(_shared)
    set(_helpers ${name}_testhelpers)
    add_library(${_helpers} OBJECT ${_shared})
    target_include_directories(${_helpers} PRIVATE ${_dir})
    target_link_libraries(${_helpers} PRIVATE ${ARG_LINK} glisten_testmain)
    target_compile_options(${_helpers} PRIVATE ${GLISTEN_TEST_COMPILE_OPTIONS})
  endif()
  foreach(_exe ${_families})
    set(_includes)
    set(_bodies)
    foreach(_t ${_files_${_exe}})
      file(STRINGS ${_t} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(_line ${_lines})
        string(STRIP "${_line}" _line)
        list(APPEND _includes "${_line}")
      endforeach()
      get_filename_component(_stem ${_t} NAME_WE)
      string(APPEND _bodies "namespace glisten_test_${_stem} {\n#include \"${_t}\"\n} // namespace glisten_test_${_stem}\n")
    endforeach()
    list(REMOVE_DUPLICATES _includes)
    list(JOIN _includes "\n" _head)
    set(_unity ${CMAKE_CURRENT_BINARY_DIR}/tests/${_exe}.cpp)
    file(CONFIGURE OUTPUT ${_unity} CONTENT
         "// Generated from ${name}/tests by glisten_tests: do not edit.\n${_head}\n\n${_bodies}" @ONLY)
    add_executable(${_exe} ${_unity})
    target_include_directories(${_exe} PRIVATE ${_dir})
    target_link_libraries(${_exe} PRIVATE ${ARG_LINK} glisten_testmain ${_helpers})
    target_compile_options(${_exe} PRIVATE ${GLISTEN_TEST_COMPILE_OPTIONS})
    set_target_properties(${_exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    foreach(_t ${_files_${_exe}})
      get_filename_component(_stem ${_t} NAME_WE)
      add_test(NAME ${name}.${_stem} COMMAND ${_exe} --glisten_test_file=${_stem}.cpp)
      set_tests_properties(${name}.${_stem} PROPERTIES ENVIRONMENT "GLISTEN_TEST_DATA=${_dir}/data")
    endforeach()
  endforeach()
endfunction()

# glisten_benchmarks(NAME LINK libs...)
#   One benchmark program per library from NAME/bench/*.cpp (not run by CTest).
function(glisten_benchmarks name)
  if(NOT GLISTEN_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name}_bench ${_src})
  target_link_libraries(${name}_bench PRIVATE ${ARG_LINK} benchmark::benchmark benchmark::benchmark_main)
endfunction()
