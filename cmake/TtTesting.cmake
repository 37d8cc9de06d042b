# Test helpers shared by every directory.
#
#   tt_add_test(NAME name SOURCES ... [LIBS ...] [BROKER] [DISPLAY] [INPUT] [SANITIZE])
#
# builds a GoogleTest binary and registers its cases with ctest.
#   BROKER   the cases need the test broker; they find its address in the
#            file named by TT_TEST_BROKER_FILE (see tt_broker_url() in tests).
#   DISPLAY  the cases need an X display: one Xvfb per ctest run (the fixture
#            xdisplay, started by scripts/xvfb), whose name (":N") is in the
#            file named by TT_TEST_DISPLAY_FILE. Each case gets a 60 s limit.
#   INPUT    with DISPLAY: the cases synthesise keyboard or mouse input, which
#            goes to whatever window is on top, so they run alone.
#   SANITIZE also build the binary with AddressSanitizer and
#            UndefinedBehaviorSanitizer, with LIBS' sources compiled in the
#            same way (give the sanitized libraries in SANITIZE_LIBS).
find_package(GTest REQUIRED)
include(GoogleTest)

set(TT_BROKER_DIR ${CMAKE_BINARY_DIR}/test-broker)
set(TT_BROKER_FILE ${TT_BROKER_DIR}/url)
add_test(NAME broker.start
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/broker start ${TT_BROKER_DIR})
add_test(NAME broker.stop
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/broker stop ${TT_BROKER_DIR})
set_tests_properties(broker.start PROPERTIES FIXTURES_SETUP broker)
set_tests_properties(broker.stop PROPERTIES FIXTURES_CLEANUP broker)

set(TT_XDISPLAY_DIR ${CMAKE_BINARY_DIR}/test-xdisplay)
set(TT_XDISPLAY_FILE ${TT_XDISPLAY_DIR}/display)
add_test(NAME xdisplay.start
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/xvfb start ${TT_XDISPLAY_DIR})
add_test(NAME xdisplay.stop
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/xvfb stop ${TT_XDISPLAY_DIR})
set_tests_properties(xdisplay.start PROPERTIES FIXTURES_SETUP xdisplay)
set_tests_properties(xdisplay.stop PROPERTIES FIXTURES_CLEANUP xdisplay)

set(TT_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)

# Properties whose values are lists (ENVIRONMENT, FIXTURES_REQUIRED) do not
# survive gtest_discover_tests' PROPERTIES: they are set by a script that ctest
# runs after the discovered cases of target are known.
function(_tt_list_properties target env fixtures)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
    set(fixture_property)
    if(fixtures)
        set(fixture_property "FIXTURES_REQUIRED \"${fixtures}\"")
    endif()
    file(GENERATE OUTPUT ${script} CONTENT
"foreach(name IN LISTS ${target}_TESTS)
    set_tests_properties(\"\${name}\" PROPERTIES ENVIRONMENT \"${env}\" ${fixture_property})
endforeach()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

function(tt_add_test)
    cmake_parse_arguments(T "BROKER;DISPLAY;INPUT;SANITIZE" "NAME" "SOURCES;LIBS;SANITIZE_LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(env "LC_ALL=C.UTF-8" "TT_TEST_BROKER_FILE=${TT_BROKER_FILE}"
            "TT_TEST_DISPLAY_FILE=${TT_XDISPLAY_FILE}")
    set(fixtures)
    set(props)
    if(T_BROKER)
        list(APPEND fixtures broker)
    endif()
    if(T_DISPLAY)
        list(APPEND fixtures xdisplay)
        list(APPEND props TIMEOUT 60)
        if(T_INPUT)
            list(APPEND props RESOURCE_LOCK x_input RUN_SERIAL TRUE)
        endif()
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
    _tt_list_properties(${T_NAME} "${env}" "${fixtures}")
    if(T_SANITIZE)
        add_executable(${T_NAME}_asan ${T_SOURCES})
        target_compile_options(${T_NAME}_asan PRIVATE ${TT_SANITIZE_FLAGS})
        target_link_options(${T_NAME}_asan PRIVATE ${TT_SANITIZE_FLAGS})
        target_link_libraries(${T_NAME}_asan PRIVATE ${T_SANITIZE_LIBS}
                              GTest::gtest GTest::gmock GTest::gtest_main)
        gtest_discover_tests(${T_NAME}_asan TEST_SUFFIX .asan DISCOVERY_TIMEOUT 60
                             PROPERTIES ${props})
        _tt_list_properties(${T_NAME}_asan "${env}" "${fixtures}")
    endif()
endfunction()

# A sanitized twin of a library target, built from the same sources, for the
# SANITIZE_LIBS of tt_add_test. Its usage requirements follow the original's.
function(tt_sanitized_library name original)
    get_target_property(srcs ${original} SOURCES)
    get_target_property(dir ${original} SOURCE_DIR)
    set(abs)
    foreach(s ${srcs})
        if(IS_ABSOLUTE ${s})
            list(APPEND abs ${s})
        else()
            list(APPEND abs ${dir}/${s})
        endif()
    endforeach()
    add_library(${name} STATIC ${abs})
    target_compile_options(${name} PUBLIC ${TT_SANITIZE_FLAGS})
    target_link_options(${name} PUBLIC ${TT_SANITIZE_FLAGS})
    foreach(p INCLUDE_DIRECTORIES COMPILE_DEFINITIONS LINK_LIBRARIES)
        get_target_property(v ${original} ${p})
        if(v)
            set_property(TARGET ${name} PROPERTY ${p} ${v})
        endif()
    endforeach()
    foreach(p INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
              INTERFACE_LINK_LIBRARIES INTERFACE_COMPILE_OPTIONS)
        get_target_property(v ${original} ${p})
        if(v)
            set_property(TARGET ${name} APPEND PROPERTY ${p} ${v})
        endif()
    endforeach()
endfunction()
