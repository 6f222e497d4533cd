cmake_minimum_required(VERSION 3.25)
# cmake -DBINARY=<exe> -DOBJDUMP=<objdump> -DVERSION=<major.minor.patch> -P check_resources.cmake
#
# The icons 107, 108, 129, 130 and 131, the manifest and the version record of orientix.rc are in the
# binary, and the manifest says what the program relies on.
execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${BINARY} failed")
endif()

# The resource directory: types at the first level, names at the second.
string(REPLACE "\n" ";" lines "${dump}")
set(found "")
set(type "")
set(icons 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+   Entry: ID: 0x([0-9a-f]+)")
        set(type ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[0-9a-f]+     Entry: ID: 0x([0-9a-f]+)")
        math(EXPR t "0x${type}" OUTPUT_FORMAT DECIMAL)
        math(EXPR n "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
        list(APPEND found "${t}:${n}")
        if(t EQUAL 3)
            math(EXPR icons "${icons} + 1")
        endif()
    endif()
endforeach()
# 14 RT_GROUP_ICON, 16 RT_VERSION, 24 RT_MANIFEST
foreach(want 14:107 14:108 14:129 14:130 14:131 16:1 24:1)
    if(NOT want IN_LIST found)
        message(FATAL_ERROR "resource ${want} (type:id) missing; found: ${found}")
    endif()
endforeach()
if(NOT icons EQUAL 21) # 107 with 16, 20, 24, 32 and 48 pixels, 108, 129, 130, 131 with 16 to 32
    message(FATAL_ERROR "expected 21 icon images, found ${icons}")
endif()

file(STRINGS ${BINARY} manifest REGEX "supportedOS|requestedExecutionLevel|dpiAware|Common-Controls")
string(JOIN "\n" manifest ${manifest})
foreach(want
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"
        "level=\"asInvoker\" uiAccess=\"false\""
        ">true</dpiAware>"
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"")
    string(FIND "${manifest}" "${want}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "manifest lacks ${want}:\n${manifest}")
    endif()
endforeach()
string(REGEX MATCHALL "supportedOS" declared "${manifest}")
list(LENGTH declared n)
if(NOT n EQUAL 1)
    message(FATAL_ERROR "the manifest must declare Windows 7 only:\n${manifest}")
endif()

string(REPLACE "." "\\." version_pattern "${VERSION}")
file(STRINGS ${BINARY} version ENCODING UTF-16LE REGEX "^(Orientix|${version_pattern}|orientix\\.exe)$")
foreach(want Orientix ${VERSION} orientix.exe)
    if(NOT want IN_LIST version)
        message(FATAL_ERROR "version record lacks ${want}: ${version}")
    endif()
endforeach()
message(STATUS "resources present: ${found}")
