# Precompiled headers, one shared set per kind of target.
#
#   tt_precompile_headers()
#
# called once at the end of the top CMakeLists.txt, gives every C++ target of
# the build one of a few precompiled headers, chosen by what the target links:
# GoogleTest or not, the windowed toolkit (tt::wxgui), its base alone
# (tt::wxbase) or neither, and whether it is built with the sanitizers (the
# twins of tt_add_test SANITIZE). Each kind is compiled once, by a small object
# library tt_pch_<kind>, and the targets of that kind reuse it; the compiler
# checks that a target's flags fit the header it reuses (-Winvalid-pch, an
# error under TT_WERROR).
#
# Only the standard library, GoogleTest and the toolkit go into them, never a
# project header, so that a project file that misses one of its own includes
# still fails to compile. A target opts out with the property TT_NO_PCH, a
# source file with SKIP_PRECOMPILE_HEADERS.
#
# TT_PCH is on by default with gcc, unless the build goes through ccache (which
# compiles nothing with a precompiled header from its cache unless configured
# for it).

set(_tt_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(_tt_pch_default ON)
endif()
option(TT_PCH "Compile the build's shared precompiled headers" ${_tt_pch_default})

set(_tt_pch_std
    <algorithm> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <ctime>
    <deque> <functional> <fstream> <future> <list> <map> <memory> <mutex> <optional> <random>
    <set> <sstream> <stdexcept> <string> <thread> <unordered_map> <utility> <vector>)
set(_tt_pch_gtest <gtest/gtest.h> <gmock/gmock.h>)
set(_tt_pch_wxbase
    <wx/string.h> <wx/log.h> <wx/filename.h> <wx/xml/xml.h> <wx/event.h> <wx/mstream.h>
    <wx/wfstream.h> <wx/ffile.h> <wx/filefn.h> <wx/datetime.h> <wx/init.h> <wx/app.h>
    <wx/timer.h> <wx/dir.h>)
set(_tt_pch_wxgui
    <wx/image.h> <wx/bitmap.h> <wx/colour.h> <wx/font.h> <wx/gdicmn.h> <wx/dc.h>
    <wx/dcclient.h> <wx/dcmemory.h> <wx/settings.h> <wx/window.h> <wx/panel.h> <wx/frame.h>
    <wx/dialog.h> <wx/menu.h> <wx/msgdlg.h> <wx/sizer.h> <wx/button.h> <wx/checkbox.h>
    <wx/choice.h> <wx/combobox.h> <wx/textctrl.h> <wx/stattext.h> <wx/statusbr.h>
    <wx/listbox.h> <wx/listctrl.h> <wx/spinctrl.h> <wx/gauge.h> <wx/aui/auibook.h>
    <wx/aui/auibar.h>)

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

# The kind of precompiled header that fits a target, or "" for none.
function(_tt_pch_kind target out)
    set(${out} "" PARENT_SCOPE)
    _tt_pch_closure(${target} closure)
    set(kind lib)
    foreach(t ${closure})
        if(t MATCHES "^GTest::")
            set(gtest ON)
        endif()
        get_target_property(opts ${t} INTERFACE_COMPILE_OPTIONS)
        if(opts MATCHES "-fsanitize=address")
            set(asan ON)
        endif()
    endforeach()
    get_target_property(opts ${target} COMPILE_OPTIONS)
    if(opts MATCHES "-fsanitize=address")
        set(asan ON)
    endif()
    if(tt_wxgui IN_LIST closure)
        set(kind gui)
    elseif(tt_wxbase IN_LIST closure)
        set(kind wxbase)
    endif()
    if(gtest)
        set(kind ${kind}_test)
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
    set(headers ${_tt_pch_std})
    if(kind MATCHES "^(gui|wxbase)")
        list(APPEND headers ${_tt_pch_wxbase})
        target_link_libraries(${donor} PRIVATE tt::wxbase)
    endif()
    if(kind MATCHES "^gui")
        list(APPEND headers ${_tt_pch_wxgui})
        target_link_libraries(${donor} PRIVATE tt::wxgui)
    endif()
    if(kind MATCHES "_test")
        list(APPEND headers ${_tt_pch_gtest})
        target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
        target_compile_options(${donor} PRIVATE ${TT_TEST_OPTIMIZE_FLAGS})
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
    if(NOT TT_PCH)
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
        list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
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
