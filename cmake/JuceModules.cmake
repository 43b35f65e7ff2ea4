# vl_add_juce_library (target module...): JUCE modules compiled once into a static library. Consumers see
# the same include paths and definitions the modules were built with; the paths are system paths so that
# -Wall -Wextra speaks only of our own code.
function (vl_add_juce_library target)
    add_library (${target} STATIC)

    target_link_libraries (${target}
        PRIVATE
            ${ARGN}
        PUBLIC
            juce::juce_recommended_config_flags
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS) # Debian's JUCE decodes images with the system's libpng/libjpeg

    target_compile_definitions (${target}
        PUBLIC
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_STANDALONE_APPLICATION=1)

    target_include_directories (${target} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} INTERFACE
        $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
endfunction()

# The modules the app, the tests and the benchmarks share.
vl_add_juce_library (juce_modules
    juce::juce_core
    juce::juce_data_structures
    juce::juce_events
    juce::juce_graphics
    juce::juce_gui_basics)

set_target_properties (juce_modules PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
