# Build helpers shared by every library of the project.

# Compiler launcher: ccache when present.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Warnings and floating-point rules for every target of the project.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -ffp-contract=off -fno-fast-math)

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
#   One test program per file NAME/tests/*_test.cpp (other .cpp files in
#   tests/ are shared by all of them), each run by CTest as one test.
function(glisten_tests name)
  if(NOT GLISTEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB _shared CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(REMOVE_ITEM _shared ${_tests} "")
  foreach(_t ${_tests})
    get_filename_component(_stem ${_t} NAME_WE)
    set(_exe ${name}_${_stem})
    add_executable(${_exe} ${_t} ${_shared})
    target_link_libraries(${_exe} PRIVATE ${ARG_LINK} glisten_testmain)
    set_target_properties(${_exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name}.${_stem} COMMAND ${_exe})
    set_tests_properties(${name}.${_stem} PROPERTIES
      ENVIRONMENT "GLISTEN_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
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
