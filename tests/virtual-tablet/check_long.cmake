# Plays a long scenario with its drawing: it must play to its end, and the drawing of a whole
# day must stay small and count hours on its axis.
#   cmake -DSIM=orientix-sim -DSCENARIO=... -DSVG=... -P check_long.cmake
execute_process(COMMAND ${SIM} --svg ${SVG} ${SCENARIO} RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "exit code ${code}\n${err}")
endif()
string(FIND "${out}" "the scenario ends; orientix.exe is still running" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the scenario did not play to its end:\n${out}")
endif()
file(SIZE ${SVG} size)
if(size GREATER 1000000)
    message(FATAL_ERROR "the drawing has ${size} bytes")
endif()
file(READ ${SVG} svg)
foreach(want ">12:00:00</text>" ">asleep</text>" ">docked</text>")
    string(FIND "${svg}" "${want}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the drawing lacks ${want}")
    endif()
endforeach()
