cmake_minimum_required(VERSION 3.25)
# Every program embeds the resource library of its own instrument and no other. Each resource
# library brings one qInitResources_<library> function, so the program's symbol table tells.
# PROGRAMS: a list of <program file>=<resource library> pairs. Reads the files only.
foreach(pair IN LISTS PROGRAMS)
    string(REGEX MATCH "^(.*)=([a-z_]+)$" _ "${pair}")
    set(program ${CMAKE_MATCH_1})
    set(expected ${CMAKE_MATCH_2})
    execute_process(COMMAND ${NM} -C --defined-only ${program} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "qInitResources_[a-z_]+\\(\\)" found "${text}")
    list(TRANSFORM found REPLACE "^qInitResources_([a-z_]+)\\(\\)$" "\\1")
    list(REMOVE_DUPLICATES found)
    if(NOT found STREQUAL expected)
        message(FATAL_ERROR "${program} embeds [${found}], not just ${expected}")
    endif()
endforeach()
