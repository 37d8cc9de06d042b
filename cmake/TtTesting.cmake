# Test helpers shared by every directory.
#
#   tt_add_test(NAME name SOURCES ... [LIBS ...] [BROKER] [DISPLAY] [INPUT]
#               [SANITIZE SANITIZE_LIBS ...] [LABELS ...] [TIMEOUT s] [ENV k=v ...]
#               [FIXTURES ...] [RUN_SERIAL] [RESOURCE_LOCK ...] [PRIVATE_HEADERS_OF lib ...])
#
# builds a GoogleTest binary and registers its cases with ctest. Every case is
# labelled by what it needs: broker, display, input, and the LABELS given
# (voice for the SIP registrar, ftp for the FTP server); a case that needs
# none of them is labelled unit. asan marks the sanitized twins.
#   BROKER   the cases need the test broker; they find its address in the
#            file named by TT_TEST_BROKER_FILE (see tt_broker_url() in tests).
#            Every case has TAVRINEL_SERVICES_PASSWORD_FILE naming the file of
#            the test broker's service password, so that the stand-in
#            services a case starts log in as the service account.
#   DISPLAY  the cases need an X display: one Xvfb per ctest run (the fixture
#            xdisplay, started by scripts/xvfb), whose name (":N") is in the
#            file named by TT_TEST_DISPLAY_FILE. Each case gets a 60 s limit
#            (other cases 120 s, unless TIMEOUT says otherwise).
#   INPUT    with DISPLAY: the cases synthesise keyboard or mouse input, which
#            goes to whatever window is on top, so they run alone.
#   SANITIZE also build the binary with AddressSanitizer and
#            UndefinedBehaviorSanitizer, with LIBS' sources compiled in the
#            same way (give the sanitized libraries in SANITIZE_LIBS).
#   ENV, FIXTURES, RESOURCE_LOCK, RUN_SERIAL
#            further environment, fixtures, locks, and running alone;
#   SERIAL_CASES regex: only the cases whose names match run alone (those
#            that count what the whole broker holds).
#   PRIVATE_HEADERS_OF  the tests see these libraries' private headers.
# The window tests' shared main (DurodIve/app/tests/GuiTestMain.cpp and
# ScreenCaptureX11.cpp) in SOURCES is compiled once for all of them: the
# binary, and its sanitized twin too, links the object library
# tt_gui_test_main in its place.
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
# Test programs and the sanitized twins are optimised at -O1 with line tables
# only (enough for the sanitizers' and the debugger's stack traces) in the
# optimised build types: they spend their time waiting on brokers, windows
# and servers, and at -O2 with full debug information their compilation takes
# twice as long. The code under test outside the twins keeps the build type's
# flags.
set(TT_TEST_OPTIMIZE_FLAGS $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1 -g1>)

# Registers the discovered cases of a test binary with their properties.
# Properties whose values are lists (ENVIRONMENT, FIXTURES_REQUIRED, LABELS,
# RESOURCE_LOCK) do not survive gtest_discover_tests' PROPERTIES, so every
# property is set by one generated script that ctest runs once the discovered
# cases of the target are known.
function(_tt_register_cases target suffix)
    cmake_parse_arguments(P "RUN_SERIAL" "TIMEOUT;SERIAL_CASES" "ENV;FIXTURES;LABELS;RESOURCE_LOCK"
                          ${ARGN})
    gtest_discover_tests(${target} TEST_SUFFIX "${suffix}" DISCOVERY_TIMEOUT 60)
    set(props "ENVIRONMENT \"${P_ENV}\" LABELS \"${P_LABELS}\" TIMEOUT ${P_TIMEOUT}")
    if(P_FIXTURES)
        string(APPEND props " FIXTURES_REQUIRED \"${P_FIXTURES}\"")
    endif()
    if(P_RESOURCE_LOCK)
        string(APPEND props " RESOURCE_LOCK \"${P_RESOURCE_LOCK}\"")
    endif()
    if(P_RUN_SERIAL)
        string(APPEND props " RUN_SERIAL TRUE")
    endif()
    set(serial_cases)
    if(P_SERIAL_CASES)
        set(serial_cases "
    if(name MATCHES \"${P_SERIAL_CASES}\")
        set_tests_properties(\"\${name}\" PROPERTIES RUN_SERIAL TRUE)
    endif()")
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
    file(GENERATE OUTPUT ${script} CONTENT
"foreach(name IN LISTS ${target}_TESTS)
    set_tests_properties(\"\${name}\" PROPERTIES ${props})${serial_cases}
endforeach()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

function(tt_add_test)
    cmake_parse_arguments(T "BROKER;DISPLAY;INPUT;SANITIZE;RUN_SERIAL" "NAME;TIMEOUT;SERIAL_CASES"
                          "SOURCES;LIBS;SANITIZE_LIBS;LABELS;ENV;FIXTURES;RESOURCE_LOCK;PRIVATE_HEADERS_OF"
                          ${ARGN})
    set(env "LC_ALL=C.UTF-8" "GSETTINGS_BACKEND=memory" "TT_TEST_BROKER_FILE=${TT_BROKER_FILE}"
            "TAVRINEL_SERVICES_PASSWORD_FILE=${TT_BROKER_DIR}/services.password"
            "TT_TEST_DISPLAY_FILE=${TT_XDISPLAY_FILE}" ${T_ENV})
    set(fixtures ${T_FIXTURES})
    # The binary's name is a label too, so "ctest -L NAME" runs one binary.
    set(labels ${T_NAME} ${T_LABELS})
    set(locks ${T_RESOURCE_LOCK})
    set(serial)
    if(T_RUN_SERIAL)
        set(serial RUN_SERIAL)
    endif()
    set(timeout 120)
    if(T_BROKER)
        list(APPEND fixtures broker)
        list(APPEND labels broker)
    endif()
    if(T_DISPLAY)
        list(APPEND fixtures xdisplay)
        list(APPEND labels display)
        set(timeout 60)
        if(T_INPUT)
            list(APPEND labels input)
            list(APPEND locks x_input)
            set(serial RUN_SERIAL)
        endif()
    endif()
    if(T_TIMEOUT)
        set(timeout ${T_TIMEOUT})
    endif()
    # Cases that need no server of any kind (broker, display, registrar, FTP)
    # are the unit tests: "ctest -L unit" runs them alone.
    set(server_labels ${labels})
    list(FILTER server_labels INCLUDE REGEX "^(broker|display|input|voice|ftp)$")
    if(NOT server_labels)
        list(APPEND labels unit)
    endif()
    set(args TIMEOUT ${timeout} ENV ${env} FIXTURES ${fixtures} RESOURCE_LOCK ${locks} ${serial})
    if(T_SERIAL_CASES)
        list(APPEND args SERIAL_CASES ${T_SERIAL_CASES})
    endif()

    set(gui_main_sources ${PROJECT_SOURCE_DIR}/DurodIve/app/tests/GuiTestMain.cpp
                         ${PROJECT_SOURCE_DIR}/DurodIve/app/tests/ScreenCaptureX11.cpp)
    set(sources)
    set(gui_main)
    foreach(s ${T_SOURCES})
        get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(abs IN_LIST gui_main_sources)
            set(gui_main tt_gui_test_main)
        else()
            list(APPEND sources ${s})
        endif()
    endforeach()
    set(T_SOURCES ${sources})

    add_executable(${T_NAME} ${T_SOURCES})
    if(gui_main)
        target_link_libraries(${T_NAME} PRIVATE ${gui_main})
    endif()
    target_compile_options(${T_NAME} PRIVATE ${TT_TEST_OPTIMIZE_FLAGS})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    _tt_register_cases(${T_NAME} "" ${args} LABELS ${labels})
    set(targets ${T_NAME})
    if(T_SANITIZE)
        add_executable(${T_NAME}_asan ${T_SOURCES})
        if(gui_main)
            target_link_libraries(${T_NAME}_asan PRIVATE ${gui_main})
        endif()
        target_compile_options(${T_NAME}_asan PRIVATE ${TT_SANITIZE_FLAGS} ${TT_TEST_OPTIMIZE_FLAGS})
        target_link_options(${T_NAME}_asan PRIVATE ${TT_SANITIZE_FLAGS})
        target_link_libraries(${T_NAME}_asan PRIVATE ${T_SANITIZE_LIBS}
                              GTest::gtest GTest::gmock GTest::gtest_main)
        _tt_register_cases(${T_NAME}_asan .asan ${args} LABELS ${labels} asan)
        list(APPEND targets ${T_NAME}_asan)
    endif()
    set_target_properties(${targets} PROPERTIES TT_UNITY_PROGRAM ON)
    foreach(t ${targets})
        foreach(lib ${T_PRIVATE_HEADERS_OF})
            tt_use_private_headers(${t} ${lib})
        endforeach()
    endforeach()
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
    target_compile_options(${name} PUBLIC ${TT_SANITIZE_FLAGS} PRIVATE ${TT_TEST_OPTIMIZE_FLAGS})
    target_link_options(${name} PUBLIC ${TT_SANITIZE_FLAGS})
    foreach(p INCLUDE_DIRECTORIES COMPILE_DEFINITIONS LINK_LIBRARIES)
        get_target_property(v ${original} ${p})
        if(v)
            set_property(TARGET ${name} PROPERTY ${p} ${v})
        endif()
    endforeach()
    get_target_property(root ${original} TT_PRIVATE_INCLUDE_ROOT)
    if(root)
        set_property(TARGET ${name} PROPERTY TT_PRIVATE_INCLUDE_ROOT ${root})
    endif()
    foreach(p INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
              INTERFACE_LINK_LIBRARIES INTERFACE_COMPILE_OPTIONS)
        get_target_property(v ${original} ${p})
        if(v)
            set_property(TARGET ${name} APPEND PROPERTY ${p} ${v})
        endif()
    endforeach()
endfunction()
