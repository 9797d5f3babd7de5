# run_transcripts.cmake -- runs the console program over every transcript of
# a folder and compares its standard output byte for byte.
#
#   cmake -DGLISTEN=<binary> -DTRANSCRIPTS=<folder> -DWORK=<scratch folder> -P run_transcripts.cmake
#
# A transcript NAME is NAME.in (standard input) and NAME.out (the expected
# standard output), with NAME.args (one argument per line) and NAME.status
# (the expected exit status, 0 without it) when it needs them. Each runs in
# a fresh home and temporary folder, with the resource folder shipped beside
# the binary. A mismatch leaves NAME.actual in the scratch folder.
foreach(_var GLISTEN TRANSCRIPTS WORK)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "run_transcripts.cmake: ${_var} is not set")
  endif()
endforeach()

file(GLOB _inputs ${TRANSCRIPTS}/*.in)
list(SORT _inputs)
if(NOT _inputs)
  message(FATAL_ERROR "no transcripts in ${TRANSCRIPTS}")
endif()

set(_failed)
foreach(_in IN LISTS _inputs)
  get_filename_component(_name ${_in} NAME_WE)
  set(_base ${TRANSCRIPTS}/${_name})
  set(_dir ${WORK}/${_name})
  file(REMOVE_RECURSE ${_dir})
  file(MAKE_DIRECTORY ${_dir}/home ${_dir}/tmp)

  set(_args)
  if(EXISTS ${_base}.args)
    file(READ ${_base}.args _text)
    string(REGEX REPLACE "\n$" "" _text "${_text}")
    if(NOT _text STREQUAL "")
      string(REPLACE "\n" ";" _args "${_text}")
    endif()
  endif()
  set(_status 0)
  if(EXISTS ${_base}.status)
    file(STRINGS ${_base}.status _status LIMIT_COUNT 1)
  endif()

  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=ORVANE_RESRC HOME=${_dir}/home XDG_CONFIG_HOME=${_dir}/home
            XDG_DATA_HOME=${_dir}/home XDG_RUNTIME_DIR=${_dir}/tmp TMPDIR=${_dir}/tmp ASAN_OPTIONS=detect_leaks=0
            ${GLISTEN} ${_args}
    INPUT_FILE ${_in}
    OUTPUT_VARIABLE _out
    ERROR_VARIABLE _err
    RESULT_VARIABLE _rc
    TIMEOUT 120)
  file(READ ${_base}.out _expected)
  if(NOT _out STREQUAL _expected OR NOT _rc STREQUAL _status)
    file(WRITE ${_dir}/${_name}.actual "${_out}")
    message("FAILED ${_name}: status ${_rc} (expected ${_status}); output in ${_dir}/${_name}.actual\n"
            "--- expected\n${_expected}--- actual\n${_out}--- standard error\n${_err}")
    list(APPEND _failed ${_name})
  else()
    message("ok ${_name}")
    file(REMOVE_RECURSE ${_dir})
  endif()
endforeach()

if(_failed)
  message(FATAL_ERROR "transcripts that differ: ${_failed}")
endif()
