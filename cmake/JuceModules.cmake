# JUCE compiled once into two static libraries: vl_juce_core (juce_core alone, for the window-free layers) and
# vl_juce_gui (the GUI modules on top of it). Consumers see the same definitions the modules were built with;
# include paths are system paths so that -Wall -Wextra speaks only of our own code.

# vl_add_juce_library (target include_dir module...): the modules compiled into a static library whose
# consumers find JUCE's headers in include_dir.
function (vl_add_juce_library target include_dir)
    add_library (${target} STATIC)
    target_link_libraries (${target} PRIVATE ${ARGN} PUBLIC juce::juce_recommended_config_flags)
    target_compile_definitions (${target}
        PUBLIC
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_STANDALONE_APPLICATION=1)
    target_include_directories (${target} SYSTEM INTERFACE "${include_dir}")
    target_compile_definitions (${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    set_target_properties (${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# juce_core's sources are compiled once, here; the GUI modules that depend on it must not compile them again.
get_target_property (VL_JUCE_CORE_SOURCES juce_core INTERFACE_SOURCES)
set_property (TARGET juce_core PROPERTY INTERFACE_SOURCES "")

# The window-free layers see juce_core's headers and no other module's: a GUI include there does not compile.
set (VL_JUCE_CORE_INCLUDE "${CMAKE_BINARY_DIR}/juce-core-only")
file (MAKE_DIRECTORY "${VL_JUCE_CORE_INCLUDE}")
file (CREATE_LINK "${JUCE_MODULES_DIR}/juce_core" "${VL_JUCE_CORE_INCLUDE}/juce_core" SYMBOLIC)

vl_add_juce_library (vl_juce_core "${VL_JUCE_CORE_INCLUDE}" juce::juce_core)
target_sources (vl_juce_core PRIVATE ${VL_JUCE_CORE_SOURCES})

vl_add_juce_library (vl_juce_gui "${JUCE_MODULES_DIR}"
    juce::juce_data_structures
    juce::juce_events
    juce::juce_graphics
    juce::juce_gui_basics)
# Debian's JUCE decodes images with the system's libpng/libjpeg.
target_link_libraries (vl_juce_gui PUBLIC vl_juce_core juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
