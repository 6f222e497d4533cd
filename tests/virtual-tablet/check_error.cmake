# Plays a malformed scenario: orientix-sim must refuse it with exit code 2 and an error that
# names the scenario's file and the line given in its "# expect LINE: MESSAGE" comment.
file(STRINGS ${SCENARIO} expect REGEX "^# expect [0-9]+: " LIMIT_COUNT 1)
string(REGEX REPLACE "^# expect ([0-9]+): (.*)$" "\\1" line "${expect}")
string(REGEX REPLACE "^# expect ([0-9]+): (.*)$" "\\2" message "${expect}")
execute_process(COMMAND ${SIM} ${SCENARIO} RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT code EQUAL 2)
    message(FATAL_ERROR "exit code ${code}, not 2\n${out}${err}")
endif()
string(FIND "${err}" "${SCENARIO}:${line}: ${message}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${SCENARIO}:${line}: ${message}\", got:\n${err}")
endif()
if(NOT out STREQUAL "")
    message(FATAL_ERROR "something was played:\n${out}")
endif()
