# Unity builds: the C++ sources of a target are compiled in batches, each
# batch one generated unit that includes its sources, so that the toolkit's,
# the library's and the test framework's headers are parsed once a batch
# rather than once a source.
#
#   tt_unity_targets(directory)
#
# batches every library defined in the directory and below (called once, at
# the end of the top-level CMakeLists.txt), and every program that sets
# TT_UNITY_PROGRAM (the test programs of tt_add_test and the benchmarks of
# tt_add_bench); other programs are compiled a source at a time. CMake's own
# UNITY_BUILD names its
# sources by absolute paths, which would make the objects of two clones in
# different folders differ and defeat the compiler cache; the batches here
# name their sources relative to themselves, as the forwarding headers do.
#
#   tt_unity_skip(source...)
#
# keeps sources (relative to the calling CMakeLists.txt) out of every batch:
# those whose file-local names (an anonymous namespace's, a static's, a
# macro) are also defined by another source of the same target.
#
# A source also stays out of its target's batches when it sets the standard
# property SKIP_UNITY_BUILD_INCLUSION, has compile options or definitions of
# its own, or is generated; a target stays out when it sets TT_NO_UNITY.
# TT_UNITY=OFF compiles every source on its own.
option(TT_UNITY "Compile each target's sources in batches (unity build)" ON)
set(TT_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one unity batch")

function(tt_unity_skip)
    foreach(s ${ARGN})
        get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT EXISTS ${abs})
            message(FATAL_ERROR "tt_unity_skip: ${abs} does not exist")
        endif()
        set_property(GLOBAL APPEND PROPERTY TT_UNITY_SKIPPED ${abs})
    endforeach()
endfunction()

function(_tt_unity_target target)
    get_target_property(type ${target} TYPE)
    get_target_property(program ${target} TT_UNITY_PROGRAM)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       AND NOT (type STREQUAL "EXECUTABLE" AND program))
        return()
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(skip ${target} TT_NO_UNITY)
    if(imported OR skip)
        return()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    get_property(skipped GLOBAL PROPERTY TT_UNITY_SKIPPED)
    set(batched)
    set(kept)
    foreach(s ${sources})
        if(IS_ABSOLUTE ${s})
            set(abs ${s})
        else()
            get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
        endif()
        set(own)
        if(abs IN_LIST skipped)
            set(own TRUE)
        endif()
        foreach(p SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS
                  COMPILE_FLAGS INCLUDE_DIRECTORIES HEADER_FILE_ONLY)
            get_source_file_property(v ${s} TARGET_DIRECTORY ${target} ${p})
            if(v)
                set(own TRUE)
            endif()
        endforeach()
        if(NOT own AND abs MATCHES "\\.(cpp|cc|cxx)$" AND abs MATCHES "^${PROJECT_SOURCE_DIR}/")
            list(APPEND batched ${abs})
        else()
            list(APPEND kept ${s})
        endif()
    endforeach()
    list(LENGTH batched n)
    if(n LESS 2)
        return()
    endif()
    set(out_dir ${CMAKE_BINARY_DIR}/unity/${target})
    set(units)
    set(content)
    set(count 0)
    set(index 0)
    foreach(abs ${batched})
        file(RELATIVE_PATH rel ${out_dir} ${abs})
        string(APPEND content "#include \"${rel}\"\n")
        math(EXPR count "${count} + 1")
        if(count EQUAL TT_UNITY_BATCH_SIZE)
            file(CONFIGURE OUTPUT ${out_dir}/batch_${index}.cpp CONTENT "${content}" @ONLY)
            list(APPEND units ${out_dir}/batch_${index}.cpp)
            math(EXPR index "${index} + 1")
            set(count 0)
            set(content)
        endif()
    endforeach()
    if(count GREATER 0)
        file(CONFIGURE OUTPUT ${out_dir}/batch_${index}.cpp CONTENT "${content}" @ONLY)
        list(APPEND units ${out_dir}/batch_${index}.cpp)
    endif()
    # gcc takes a source included by a batch for a header, and warns of a
    # class there (a test fixture's case) that derives from one in an
    # anonymous namespace; within one batch that is as sound as in its source.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set_source_files_properties(${units} TARGET_DIRECTORY ${target}
                                    PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${units})
endfunction()

function(tt_unity_targets directory)
    if(NOT TT_UNITY)
        return()
    endif()
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
        _tt_unity_target(${t})
    endforeach()
    get_property(subdirs DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(d ${subdirs})
        tt_unity_targets(${d})
    endforeach()
endfunction()
