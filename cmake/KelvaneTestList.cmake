# Run after a test program is built: asks it for its test classes and writes
# the CTest entries (one per class) that CTest reads at test time.
#   EXE  the test program   LIB  its library   OUT  the file to write
#   ENV  environment for every entry, entries separated by "|"
#   TIMEOUT  seconds one class may take (600 when not given: the classes
#            that build the main window take over 120 s on two busy cores)
execute_process(COMMAND ${EXE} --list-classes
                OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --list-classes failed (${_rc}): ${_err}")
endif()
string(REPLACE "\n" ";" _classes "${_out}")
string(REPLACE "|" ";" _env "${ENV}")
if(NOT TIMEOUT)
  set(TIMEOUT 600)
endif()
set(_text "")
foreach(_cls ${_classes})
  if(_cls MATCHES "^[A-Za-z0-9_]+$")
    string(APPEND _text "add_test([=[${LIB}.${_cls}]=] [==[${EXE}]==] ${_cls})\n")
    string(APPEND _text "set_tests_properties([=[${LIB}.${_cls}]=] PROPERTIES TIMEOUT ${TIMEOUT} LABELS ${LIB}")
    if(_env)
      string(APPEND _text " ENVIRONMENT [==[${_env}]==]")
    endif()
    string(APPEND _text ")\n")
  endif()
endforeach()
file(WRITE ${OUT}.tmp "${_text}")
file(RENAME ${OUT}.tmp ${OUT})
