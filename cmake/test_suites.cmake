# Run after a test binary is linked (cmake -P): lists its tests and writes the
# CTest file that runs the binary's test suites: one process per suite (or
# per batch of short suites) rather than per test: starting a sanitizer
# binary that links the whole game costs far more than most tests, and a
# suite's shared fixture is then set up once. Each is labelled with the
# binary's folder (`ctest -L e2e` runs the end-to-end suites). Variables:
# BINARY, NAME (prefix of the test names), CTEST_FILE, WORKDIR, SOURCE_DIR,
# COSTS (the file of suite costs).
cmake_policy(SET CMP0057 NEW) # if(IN_LIST)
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

# Starting a sanitizer binary that links the whole game costs over a second
# (most of it the leak check at its exit, which scans the game's large global
# records): more than most suites take. Suites that take a while (their cost
# at least ALONE seconds) run as a test of their own; the others run together
# in batches of consecutive suites, each batch named after its suites (so
# that `ctest -R <suite>` still finds one) and holding at most BATCH_SUITES of
# them or BATCH_SECONDS of their known costs.
set(ALONE 4)
# Suites that boot the whole game in process and leave its state behind (its
# sound and disc): they run alone whatever they cost.
set(BOOTS_THE_GAME EndingCourseBPicture)
# Long suites whose cases each play a road of their own (no run shared
# among them): each case runs as a test of its own, named
# <folder>:<suite>.<case>, so that CTest spreads them over the cores. A suite
# whose cases read one shared run stays whole: split, each case would play it.
set(BY_CASE PartyBtHowtoEndToEnd CompetitionEnding BonusFloorEndToEnd SixLanguagesEndToEnd)
set(BATCH_SUITES 12)
set(BATCH_SECONDS 8)

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(out "")
set(batch_names "")
set(batch_filter "")
set(batch_count 0)
set(batch_cost 0)

function(emit_test test filter cost)
    string(APPEND out
           "add_test([==[${test}]==] [==[${BINARY}]==] [==[--gtest_filter=${filter}]==])\n"
           "set_tests_properties([==[${test}]==] PROPERTIES"
           " WORKING_DIRECTORY [==[${WORKDIR}]==]"
           " ENVIRONMENT [==[KOVIR_SOURCE_DIR=${SOURCE_DIR}]==] COST ${cost}"
           " LABELS [==[${NAME}]==])\n")
    set(out "${out}" PARENT_SCOPE)
endfunction()

macro(flush_batch)
    if(batch_count GREATER 0)
        emit_test("${NAME}:${batch_names}" "${batch_filter}" ${batch_cost})
    endif()
    set(batch_names "")
    set(batch_filter "")
    set(batch_count 0)
    set(batch_cost 0)
endmacro()

function(known_cost test default)
    set(cost ${default})
    foreach(entry IN LISTS known_costs)
        if(entry MATCHES "^([^ ]+) +([0-9.]+)$" AND CMAKE_MATCH_1 STREQUAL test)
            set(cost ${CMAKE_MATCH_2})
            break()
        endif()
    endforeach()
    set(cost ${cost} PARENT_SCOPE)
endfunction()

set(split_suite "")
foreach(line IN LISTS lines)
    # A case of a suite run case by case: indented, its name up to any
    # "# GetParam()" comment. Unknown, it costs what the suite did.
    if(split_suite AND line MATCHES "^  ([^ ]+)")
        set(case ${CMAKE_MATCH_1})
        known_cost("${NAME}:${split_suite}.${case}" ${split_cost})
        emit_test("${NAME}:${split_suite}.${case}" "${split_suite}.${case}" ${cost})
        continue()
    endif()
    # A suite line starts in the first column and ends in "." (before any
    # "# TypeParam" comment); its tests follow, indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite ${CMAKE_MATCH_1})
        set(test "${NAME}:${suite}")
        set(split_suite "")
        known_cost("${test}" 0)
        if(suite IN_LIST BY_CASE)
            set(split_suite ${suite})
            set(split_cost ${cost})
            continue()
        endif()
        if(cost GREATER_EQUAL ALONE OR suite IN_LIST BOOTS_THE_GAME)
            emit_test("${test}" "${suite}.*" ${cost})
            continue()
        endif()
        string(REGEX REPLACE "\\..*" "" whole_cost "${cost}")
        if(batch_count GREATER_EQUAL BATCH_SUITES OR batch_cost GREATER_EQUAL BATCH_SECONDS)
            flush_batch()
        endif()
        if(batch_count GREATER 0)
            string(APPEND batch_names ",")
            string(APPEND batch_filter ":")
        endif()
        string(APPEND batch_names "${suite}")
        string(APPEND batch_filter "${suite}.*")
        math(EXPR batch_count "${batch_count} + 1")
        math(EXPR batch_cost "${batch_cost} + ${whole_cost}")
    endif()
endforeach()
flush_batch()
file(WRITE ${CTEST_FILE} "${out}")
