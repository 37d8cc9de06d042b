# Include roots, one per library.
#
#   tt_headers(target [PUBLIC header...] [PRIVATE header...])
#
# Every project header is included by its path from the top of the source tree
# ("TtGameLib/NetMsg.h", "DurodIve/rules/RuleSet.h"). A library exposes only
# the headers it names here: each gets a forwarding header under
# build/include/<target>/public (or .../private) at the same rooted path, and
# that folder becomes the target's PUBLIC (or PRIVATE) include directory. A
# target therefore sees the headers of the libraries it links and no others,
# so an include that goes up a layer does not compile. Header names are given
# relative to the calling CMakeLists.txt.
#
#   tt_use_private_headers(target library)
#
# lets a test or fuzz target of a library see that library's private headers.
function(_tt_forward_headers root)
    foreach(h ${ARGN})
        get_filename_component(abs ${h} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
        if(NOT EXISTS ${abs})
            message(FATAL_ERROR "tt_headers: ${abs} does not exist")
        endif()
        # The forwarding header names its target relative to itself, so that
        # the preprocessed sources of two clones in different folders are the
        # same (the compiler cache then shares their objects).
        get_filename_component(out_dir ${root}/${rel} DIRECTORY)
        file(RELATIVE_PATH target_rel ${out_dir} ${abs})
        file(GENERATE OUTPUT ${root}/${rel} CONTENT "#include \"${target_rel}\"\n")
    endforeach()
endfunction()

function(tt_headers target)
    cmake_parse_arguments(H "" "" "PUBLIC;PRIVATE" ${ARGN})
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    get_target_property(type ${target} TYPE)
    if(H_PUBLIC)
        _tt_forward_headers(${root}/public ${H_PUBLIC})
        if(type STREQUAL "INTERFACE_LIBRARY")
            target_include_directories(${target} INTERFACE ${root}/public)
        else()
            target_include_directories(${target} PUBLIC ${root}/public)
        endif()
    endif()
    if(H_PRIVATE)
        _tt_forward_headers(${root}/private ${H_PRIVATE})
        target_include_directories(${target} PRIVATE ${root}/private)
        set_property(TARGET ${target} PROPERTY TT_PRIVATE_INCLUDE_ROOT ${root}/private)
    endif()
endfunction()

function(tt_use_private_headers target library)
    get_target_property(root ${library} TT_PRIVATE_INCLUDE_ROOT)
    if(NOT root)
        message(FATAL_ERROR "tt_use_private_headers: ${library} has no private headers")
    endif()
    target_include_directories(${target} PRIVATE ${root})
endfunction()

# The release number, from the project's VERSION, for the program, its
# pictures and the stand-in services (tt/Version.h).
set(_tt_version_root ${CMAKE_BINARY_DIR}/include/version)
file(GENERATE OUTPUT ${_tt_version_root}/tt/Version.h CONTENT
"// The release number of the program (generated from the build's version).
#pragma once
#define TT_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}
#define TT_VERSION_MINOR ${PROJECT_VERSION_MINOR}
#define TT_VERSION_PATCH ${PROJECT_VERSION_PATCH}
#define TT_VERSION_TEXT \"${PROJECT_VERSION}\"
")
add_library(tt_version INTERFACE)
target_include_directories(tt_version INTERFACE ${_tt_version_root})
add_library(tt::version ALIAS tt_version)
