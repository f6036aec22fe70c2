# Run as a test with cmake -P: the English catalogue must know every text in
# the sources and translate each of them. lupdate brings a copy of the .ts
# file up to date (the one in the repository stays as it is) and must find
# nothing new; lrelease must then report no unfinished entry.
#
# Variables: LUPDATE, LRELEASE, TS_FILE, SOURCE_DIR, WORK_DIR.

file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(name ${TS_FILE} NAME)
set(copy ${WORK_DIR}/${name})
file(COPY_FILE ${TS_FILE} ${copy})

execute_process(
    COMMAND ${LUPDATE} -tr-function-alias tr+=trNum -no-obsolete -locations none
            ${SOURCE_DIR}/src -ts ${copy}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed:\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "Found ([0-9]+) source text\\(s\\) \\(0 new and [0-9]+ already existing\\)")
    message(FATAL_ERROR "Texts in the sources are missing from ${name}; run the "
                        "update_translations target and translate them:\n${out}${err}")
endif()
set(sourceTexts ${CMAKE_MATCH_1})
if("${out}${err}" MATCHES "[1-9][0-9]* obsolete")
    message(FATAL_ERROR "${name} holds texts no longer in the sources:\n${out}${err}")
endif()

execute_process(
    COMMAND ${LRELEASE} ${copy} -qm ${WORK_DIR}/check.qm
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lrelease failed:\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "Generated ([0-9]+) translation\\(s\\) \\(([0-9]+) finished and 0 unfinished\\)")
    message(FATAL_ERROR "${name} has unfinished translations:\n${out}${err}")
endif()
# An empty translation is not "unfinished" to lrelease but left out: every
# text of the sources must have made it into the catalogue.
if(NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2 OR NOT CMAKE_MATCH_1 EQUAL sourceTexts
   OR "${out}${err}" MATCHES "Ignored")
    message(FATAL_ERROR "${name}: not every text is translated:\n${out}${err}")
endif()
message(STATUS "${out}${err}")
