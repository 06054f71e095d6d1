# Every folder of src/ builds one static library from the sources it holds, so a
# new file needs no build edit. A folder may add a link.cmake beside its sources
# for external libraries; it sees its target as KOVIR_TARGET.

set(KOVIR_GAME_LIBS "" CACHE INTERNAL "")
set(KOVIR_TOOL_LIBS "" CACHE INTERNAL "")

# Most of a source file's compile goes on the headers it includes, so each
# library of src/ and tools/ compiles its files in batches too (a unity build,
# as the tests do below). A file whose file-local names clash with a
# neighbour's is named in cmake/unity_skip.cmake and compiles alone;
# scripts/unity-check finds such files. Each file keeps its own path in the
# line tables, so sanitizer reports and debuggers name it as before.
option(KOVIR_UNITY_SRC "Compile the files of each game and writer library in batches" ON)
set(KOVIR_UNITY_SRC_BATCH 8 CACHE STRING "Source files per batch of the libraries' unity build")
include(${CMAKE_CURRENT_LIST_DIR}/unity_skip.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/test_optimised.cmake)

# Batches the files of a target; files on the skip list compile alone.
function(kovir_unity target batch sources)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # Included into a batch, a file's types in an anonymous namespace look to
    # GCC like a header's, which it warns of.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    foreach(src ${sources})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
        if(rel IN_LIST KOVIR_UNITY_SKIP)
            set_source_files_properties(${src} TARGET_DIRECTORY ${target}
                                        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

function(kovir_library name dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    if(NOT sources)
        return()
    endif()
    add_library(${name} STATIC ${sources})
    if(KOVIR_UNITY_SRC)
        kovir_unity(${name} ${KOVIR_UNITY_SRC_BATCH} "${sources}")
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC Threads::Threads)
    if(EXISTS ${dir}/link.cmake)
        set(KOVIR_TARGET ${name})
        include(${dir}/link.cmake)
    endif()
    set(KOVIR_GAME_LIBS ${KOVIR_GAME_LIBS} ${name} CACHE INTERNAL "")
endfunction()

# A file built on the command-line library is templates through and through:
# optimising it in the sanitizer build costs a third of its compile, and it
# runs once, before the game.
function(kovir_command_line_file src)
    set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Debug>:-O0>)
endfunction()

# Writers in tools/<name>/: main.cpp is the command-line tool, the rest a
# library that tests and the demo-disc builder call.
function(kovir_tool name dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(sources)
        add_library(kovir_tool_${name} STATIC ${sources})
        if(KOVIR_UNITY_SRC)
            kovir_unity(kovir_tool_${name} ${KOVIR_UNITY_SRC_BATCH} "${sources}")
        endif()
        target_include_directories(kovir_tool_${name} PUBLIC ${PROJECT_SOURCE_DIR}/tools
                                                             ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(kovir_tool_${name} PUBLIC kovir_game)
        if(EXISTS ${dir}/link.cmake)
            set(KOVIR_TARGET kovir_tool_${name})
            include(${dir}/link.cmake)
        endif()
        set(KOVIR_TOOL_LIBS ${KOVIR_TOOL_LIBS} kovir_tool_${name} CACHE INTERNAL "")
    endif()
    if(EXISTS ${dir}/main.cpp)
        add_executable(kovir-${name} ${dir}/main.cpp)
        target_include_directories(kovir-${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools
                                                         ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(kovir-${name} PRIVATE kovir_tools)
        file(STRINGS ${dir}/main.cpp command_line REGEX "#include <CLI/")
        if(command_line)
            kovir_command_line_file(${dir}/main.cpp)
        endif()
    endif()
endfunction()

# One test binary per folder of tests/ that holds tests; each links the whole
# game. CTest runs each test suite of a binary as one test, named
# <folder>:<suite> (cmake/test_suites.cmake); KOVIR_TEST_PER_CASE runs every
# test case on its own instead, named <suite>.<case>.
option(KOVIR_TEST_PER_CASE "One CTest test per test case instead of per suite" OFF)
# A test file spends most of its compile on GoogleTest's headers and the code
# its assertions instantiate, so the files of a test binary compile in batches
# (a unity build): half the compile time. A file whose file-local names clash
# with a neighbour's is named in cmake/unity_skip.cmake and compiles alone.
option(KOVIR_UNITY_TESTS "Compile the files of each test binary in batches" ON)
set(KOVIR_UNITY_BATCH 8 CACHE STRING "Test files per batch of the unity build")
function(kovir_test name dir)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(test_${name} ${sources})
    # The sanitizer build optimises the game, whose speed the tests wait on,
    # but not the tests themselves: a test file is mostly GoogleTest's
    # templates, and at -O0 it compiles in about a third of the time.
    target_compile_options(test_${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
    foreach(src ${sources})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
        if(rel IN_LIST KOVIR_TEST_OPTIMISED)
            set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                                                          COMPILE_OPTIONS $<$<CONFIG:Debug>:-O1>)
        endif()
    endforeach()
    if(KOVIR_UNITY_TESTS)
        kovir_unity(test_${name} ${KOVIR_UNITY_BATCH} "${sources}")
    endif()
    target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests
                                                    ${PROJECT_SOURCE_DIR}/src
                                                    ${PROJECT_SOURCE_DIR}/tools)
    target_link_libraries(test_${name} PRIVATE kovir_tools GTest::gtest GTest::gmock
                                               kovir_test_main)
    if(KOVIR_TEST_PER_CASE)
        gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
                             PROPERTIES ENVIRONMENT "KOVIR_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        return()
    endif()
    set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_suites.cmake)
    # The list is written after linking: a change of how it is made or of
    # the suites' costs links the binary again.
    set_property(TARGET test_${name} APPEND PROPERTY LINK_DEPENDS
                 ${PROJECT_SOURCE_DIR}/cmake/test_suites.cmake
                 ${PROJECT_SOURCE_DIR}/tests/test_costs.txt)
    add_custom_command(TARGET test_${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D BINARY=$<TARGET_FILE:test_${name}> -D NAME=${name}
                -D CTEST_FILE=${ctest_file} -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR}
                -D SOURCE_DIR=${PROJECT_SOURCE_DIR} -D COSTS=${PROJECT_SOURCE_DIR}/tests/test_costs.txt
                -P ${PROJECT_SOURCE_DIR}/cmake/test_suites.cmake
        BYPRODUCTS ${ctest_file}
        VERBATIM)
    # A binary not built yet has no tests: CTest says so rather than passing.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_include.cmake
         "if(EXISTS [==[${ctest_file}]==])\n"
         "  include([==[${ctest_file}]==])\n"
         "else()\n"
         "  add_test([==[${name}:NOT_BUILT]==] [==[test_${name}_NOT_BUILT]==])\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
                 ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_include.cmake)
endfunction()
