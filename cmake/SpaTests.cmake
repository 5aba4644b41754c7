# Test helpers. Every test runs under CTest with the private MariaDB server of
# the "mariadb" fixture (see tests/CMakeLists.txt), whose socket it finds in
# SPA_TEST_SOCKET, and with the offscreen Qt platform.

# The limit only ends a hung binary: with every core busy with other work the
# largest ones take eight to nine times as long as on an idle machine (the
# work-order editor's 42 cases took 200-300 s there, against 35 s).
set(SPA_TEST_TIMEOUT 900 CACHE STRING "Timeout of one test binary, in seconds")
# The offscreen platform with one screen of the smallest size the windows are
# made for (1366x768), instead of its default 800x800 square.
set(SPA_TEST_QPA "offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen-1366x768.json")

# spa_test_in_serbian(<test>...)
# The tests compare the Serbian texts, which the console shows for a C
# locale: a language set in the caller's environment (LANG=en_US.UTF-8,
# LC_ALL, LC_MESSAGES) must not reach them or the consoles they start.
function(spa_test_in_serbian)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "LANG=C.UTF-8" "LC_ALL=" "LC_MESSAGES=")
    spa_test_named(${ARGN})
endfunction()

# spa_test_named(<test>...)
# What a test starts carries its name (SPA_TEST_NAME), so that the check at
# the end of a run can say which test left a process running.
function(spa_test_named)
    foreach(test IN LISTS ARGN)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "SPA_TEST_NAME=${test}")
    endforeach()
endfunction()

# spa_add_gtest(<name> SOURCES <file>... [LIBS <lib>...])
# A GoogleTest binary with a main that creates a QApplication, registered as
# the CTest test <name>.
function(spa_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    spa_existing_libs(libs ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE ${libs} spa_gtest_main GTest::gtest Qt6::Test)
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED mariadb
        TIMEOUT ${SPA_TEST_TIMEOUT}
        ENVIRONMENT "SPA_TEST_SOCKET=${SPA_TEST_SOCKET};QT_QPA_PLATFORM=${SPA_TEST_QPA}")
    spa_test_in_serbian(${name})
    spa_sanitize_tests(${name})
endfunction()

# spa_add_mirror_tests(<prefix> LIBS <lib>...)
# One test binary per tst_*.cpp of the current folder, named <prefix>.<file>.
# The first library is the folder's own; without it (its sources do not exist
# yet) the folder's tests cannot link and are left out with a warning.
function(spa_add_mirror_tests prefix)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    if(NOT tests)
        return()
    endif()
    list(GET ARG_LIBS 0 main_lib)
    if(NOT TARGET ${main_lib})
        message(WARNING "${prefix} tests skipped: ${main_lib} has no sources yet")
        return()
    endif()
    foreach(source IN LISTS tests)
        get_filename_component(stem ${source} NAME_WE)
        spa_add_gtest(${prefix}.${stem}
            SOURCES ${source}
            LIBS ${ARG_LIBS} spa_test_support)
    endforeach()
endfunction()
