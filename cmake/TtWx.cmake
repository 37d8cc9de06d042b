# wxWidgets as two interface targets: tt::wxbase (base + xml, no display) for the
# messaging library and the headless parts, tt::wxgui for the windowed program.
function(tt_wx_target name)
    set(wxWidgets_CONFIG_OPTIONS --unicode=yes)
    find_package(wxWidgets REQUIRED COMPONENTS ${ARGN})
    add_library(${name} INTERFACE)
    target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
    separate_arguments(_wx_flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
    target_compile_options(${name} INTERFACE ${_wx_flags})
    target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

tt_wx_target(tt_wxbase base xml)
add_library(tt::wxbase ALIAS tt_wxbase)

tt_wx_target(tt_wxgui core base xml adv aui html net richtext propgrid)
add_library(tt::wxgui ALIAS tt_wxgui)
