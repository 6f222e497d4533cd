# Plays bench/power's hours with [Power] StopTimerWhenIdle=1: the states that only a message
# ends must cost no wake-up (the external monitor's, notebook mode's and the cradle's one with the
# gain control off: the tick that finds it), and the others keep their ticks.
file(GLOB scenarios ${POWER}/*.scenario)
execute_process(COMMAND ${SIM} --power --setting "[Power] StopTimerWhenIdle=1" ${scenarios}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "exit code ${code}\n${out}${err}")
endif()
foreach(row "paused, gain off | 3600 s | 0 |" "another user's session | 3600 s | 0 |"
            "display switched off, gain off | 3600 s | 0 |"
            "external monitor, gain off | 3600 s | 1 |" "lid closed, gain off | 3600 s | 1 |"
            "convertible in notebook mode, gain off | 3600 s | 1 |"
            "slate docked, gain off | 3600 s | 1 |"
            "held in the hands, steady | 3600 s | 7199 |"
            "display switched off, gain on | 3600 s | 7199 |")
    string(FIND "${out}" "| ${row}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no row \"| ${row}\" in:\n${out}")
    endif()
endforeach()

# The battery choice adds GainInterval=10000: with the gain control on, the states in which no
# turn is possible wake once every ten seconds; the day of a convertible wakes at most a fifth as
# often as with the shipped settings (7200 an hour).
execute_process(COMMAND ${SIM} --power --setting "[Power] StopTimerWhenIdle=1"
                        --setting "[Power] GainInterval=10000" ${scenarios}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "exit code ${code}\n${out}${err}")
endif()
foreach(row "paused, gain on | 3600 s | 359 |" "external monitor, gain on | 3600 s | 360 |"
            "display switched off, gain on | 3600 s | 359 |"
            "convertible in notebook mode | 3600 s | 360 |" "slate docked | 3600 s | 360 |"
            "paused, gain off | 3600 s | 0 |" "held in the hands, steady | 3600 s | 7199 |"
            "a convertible's day | 36000 s | 1386 |" "a convertible's day, gain off | 36000 s | 1080 |")
    string(FIND "${out}" "| ${row}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no row \"| ${row}\" in:\n${out}")
    endif()
endforeach()
