# Screen benchmarks: start-up to first painted frame against a bare JUCE window (bench/startup_bench.py), and
# the cost of one paint of the main screen (vl_paint_bench). Built only on request, like the other benchmarks.

# The reference window: the installer's window with empty content, from the same JUCE libraries.
juce_add_gui_app (vl_bare_window
    PRODUCT_NAME "vl_bare_window"
    COMPANY_NAME "${VL_COMPANY_NAME}"
    VERSION "${PROJECT_VERSION}")

target_sources (vl_bare_window PRIVATE bench/bare_window.cpp source/ui/FirstPaintProbe.cpp)
target_include_directories (vl_bare_window PRIVATE "${PROJECT_SOURCE_DIR}/source/ui")
target_link_libraries (vl_bare_window PRIVATE vl_juce_gui vl_warnings)
set_target_properties (vl_bare_window PROPERTIES
    EXCLUDE_FROM_ALL TRUE
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

add_executable (vl_paint_bench EXCLUDE_FROM_ALL bench/paint_bench.cpp)
target_link_libraries (vl_paint_bench PRIVATE vl_ui vl_warnings)
target_compile_definitions (vl_paint_bench PRIVATE VL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Builds both programs the start-up benchmark launches.
add_custom_target (vl_startup_bench DEPENDS vl_installer vl_bare_window)
