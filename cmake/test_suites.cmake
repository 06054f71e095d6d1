# Run after a test binary is linked (cmake -P): lists its tests and writes the
# CTest file that runs each test suite of the binary as one test. One process
# per suite rather than per test: starting a sanitizer binary that links the
# whole game costs far more than most tests, and a suite's shared fixture is
# then set up once. Variables: BINARY, NAME (prefix of the test names),
# CTEST_FILE, WORKDIR, SOURCE_DIR, COSTS (the file of suite costs).
execute_process(COMMAND ${BINARY} --gtest_list_tests
                WORKING_DIRECTORY ${WORKDIR}
                TIMEOUT 60
                RESULT_VARIABLE result
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# "suite seconds" lines; the longest suites start first so that the last ones
# to finish are short and every core stays busy to the end.
set(known_costs "")
if(EXISTS ${COSTS})
    file(STRINGS ${COSTS} known_costs REGEX "^[^#]")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(out "")
foreach(line IN LISTS lines)
    # A suite line starts in the first column and ends in "." (before any
    # "# TypeParam" comment); its tests follow, indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite ${CMAKE_MATCH_1})
        set(test "${NAME}:${suite}")
        set(cost 0)
        foreach(entry IN LISTS known_costs)
            if(entry MATCHES "^([^ ]+) +([0-9.]+)$" AND CMAKE_MATCH_1 STREQUAL test)
                set(cost ${CMAKE_MATCH_2})
                break()
            endif()
        endforeach()
        string(APPEND out
               "add_test([==[${test}]==] [==[${BINARY}]==] [==[--gtest_filter=${suite}.*]==])\n"
               "set_tests_properties([==[${test}]==] PROPERTIES"
               " WORKING_DIRECTORY [==[${WORKDIR}]==]"
               " ENVIRONMENT [==[KOVIR_SOURCE_DIR=${SOURCE_DIR}]==] COST ${cost})\n")
    endif()
endforeach()
file(WRITE ${CTEST_FILE} "${out}")
