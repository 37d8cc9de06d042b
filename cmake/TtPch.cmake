# Precompiled headers of the test programs, one shared set per kind.
#
#   tt_precompile_headers()
#
# called once at the end of the top CMakeLists.txt, gives every test program
# of tt_add_test (and every other target built with TT_TEST_OPTIMIZE_FLAGS
# that links GoogleTest) one of a few precompiled headers, chosen by what the
# target links: the toolkit (tt::wxgui or tt::wxbase) or not, and whether it is
# built with the sanitizers (the twins of tt_add_test SANITIZE). Each kind is
# compiled once, by a small object library tt_pch_<kind>, and the targets of
# that kind reuse it; the compiler checks that a target's flags fit the header
# it reuses (-Winvalid-pch, an error under TT_WERROR).
#
# Only the standard library, GoogleTest and the toolkit go into them, never a
# project header, so that a project file that misses one of its own includes
# still fails to compile. A target opts out with the property TT_NO_PCH, a
# source file with SKIP_PRECOMPILE_HEADERS.
#
# TT_PCH is off by default; the build of scripts/test on the CI machine may
# turn it on (ccache compiles nothing with a precompiled header from its cache
# unless configured for it).

option(TT_PCH "Compile the test programs' shared precompiled headers (gcc)" OFF)

# gcc loads a precompiled header at about two thirds of the cost of parsing
# its headers, and that cost grows with its size: a header pays only for what
# nearly every source of its kind includes. GoogleTest (which brings most of
# the standard containers and streams) is in every test source, the toolkit's
# strings in every one that uses the toolkit.
set(_tt_pch_test <gtest/gtest.h> <functional> <map> <memory> <set> <sstream> <string> <vector>)
set(_tt_pch_wx <wx/string.h>)

# The link closure of a target: every target it links, directly or through
# the usage requirements of what it links, by real (unaliased) name.
function(_tt_pch_closure target out)
    set(seen)
    set(todo ${target})
    while(todo)
        list(POP_FRONT todo t)
        if(NOT TARGET ${t})
            continue()
        endif()
        get_target_property(real ${t} ALIASED_TARGET)
        if(real)
            set(t ${real})
        endif()
        if(t IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${t})
        set(deps)
        get_target_property(type ${t} TYPE)
        get_target_property(imported ${t} IMPORTED)
        if(t STREQUAL target AND NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(deps ${t} LINK_LIBRARIES)
        endif()
        get_target_property(ideps ${t} INTERFACE_LINK_LIBRARIES)
        foreach(d ${deps} ${ideps})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
            if(d AND NOT d MATCHES "^\\$<" AND TARGET ${d})
                list(APPEND todo ${d})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The kind of precompiled header that fits a target, or "" for none. Only the
# test programs' sources (built with TT_TEST_OPTIMIZE_FLAGS) have one: gcc
# takes a header only into sources with the macros it was made with, and one
# made at another optimisation level than its user's can crash the compiler.
function(_tt_pch_kind target out)
    set(${out} "" PARENT_SCOPE)
    get_target_property(own ${target} COMPILE_OPTIONS)
    string(FIND "${own}" "${TT_TEST_OPTIMIZE_FLAGS}" at)
    if(NOT TT_TEST_OPTIMIZE_FLAGS OR at LESS 0)
        return()
    endif()
    _tt_pch_closure(${target} closure)
    set(kind test)
    set(gtest OFF)
    set(asan OFF)
    if(own MATCHES "-fsanitize=address")
        set(asan ON)
    endif()
    foreach(t ${closure})
        if(t MATCHES "^GTest::")
            set(gtest ON)
        endif()
        get_target_property(opts ${t} INTERFACE_COMPILE_OPTIONS)
        if(opts MATCHES "-fsanitize=address")
            set(asan ON)
        endif()
    endforeach()
    if(NOT gtest)
        return()
    endif()
    # The windowed toolkit and its base alone have the same flags.
    if(tt_wxgui IN_LIST closure OR tt_wxbase IN_LIST closure)
        set(kind wx_test)
    endif()
    if(asan)
        set(kind ${kind}_asan)
    endif()
    set(${out} ${kind} PARENT_SCOPE)
endfunction()

# The object library that compiles the precompiled header of one kind, with
# the usage requirements and options of the targets of that kind.
function(_tt_pch_donor kind)
    set(donor tt_pch_${kind})
    if(TARGET ${donor})
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    file(GENERATE OUTPUT ${source}
         CONTENT "// The object that carries the build's precompiled header of one kind.\n")
    add_library(${donor} OBJECT ${source})
    set(headers ${_tt_pch_test})
    target_link_libraries(${donor} PRIVATE GTest::gtest)
    target_compile_options(${donor} PRIVATE ${TT_TEST_OPTIMIZE_FLAGS})
    if(kind MATCHES "^wx_")
        list(APPEND headers ${_tt_pch_wx})
        target_link_libraries(${donor} PRIVATE tt::wxbase)
    endif()
    if(kind MATCHES "_asan$")
        target_compile_options(${donor} PRIVATE ${TT_SANITIZE_FLAGS})
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
endfunction()

function(_tt_pch_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        _tt_pch_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(tt_precompile_headers)
    if(NOT TT_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    _tt_pch_targets(${PROJECT_SOURCE_DIR} targets)
    set(kinds)
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(skip ${t} TT_NO_PCH)
        get_target_property(own ${t} PRECOMPILE_HEADERS)
        get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
        if(skip OR own OR reuse)
            continue()
        endif()
        get_target_property(sources ${t} SOURCES)
        if(NOT sources MATCHES "\\.(cpp|cc|cxx)(;|$)")
            continue()
        endif()
        _tt_pch_kind(${t} kind)
        if(NOT kind)
            continue()
        endif()
        list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
        # A source that neither includes GoogleTest nor holds test cases (a
        # fixture, the shared main's screen capture) would load the header for
        # nothing.
        get_target_property(dir ${t} SOURCE_DIR)
        set(without)
        foreach(s ${sources})
            get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
            set(uses)
            if(EXISTS ${abs})
                file(STRINGS ${abs} uses REGEX "^(#include <gtest/gtest.h>|TEST(_F|_P)?\\()")
            endif()
            if(NOT uses)
                list(APPEND without ${abs})
            endif()
        endforeach()
        if(without)
            set_source_files_properties(${without} TARGET_DIRECTORY ${t}
                                        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
        list(LENGTH sources n)
        if(NOT DEFINED n_${kind})
            set(n_${kind} 0)
        endif()
        math(EXPR n_${kind} "${n_${kind}} + ${n}")
        list(APPEND kinds ${kind})
        list(APPEND targets_${kind} ${t})
    endforeach()
    # A header of a kind with few sources would take longer to compile than
    # it saves them.
    list(REMOVE_DUPLICATES kinds)
    foreach(kind ${kinds})
        if(n_${kind} LESS 8)
            continue()
        endif()
        _tt_pch_donor(${kind})
        foreach(t ${targets_${kind}})
            target_precompile_headers(${t} REUSE_FROM tt_pch_${kind})
        endforeach()
    endforeach()
endfunction()
