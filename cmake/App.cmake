# The application: everything but the entry point lives in vl_core, which the tests and benchmarks link too.
file (GLOB VL_CORE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/source/*.cpp")
list (FILTER VL_CORE_SOURCES EXCLUDE REGEX "/Main\\.cpp$")

# The install engine inflates archives with the system's libdeflate (whole buffers, straight into the output).
find_package (PkgConfig REQUIRED)
pkg_check_modules (LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)

# The desktop's scale hints and the window's maximised state are read with Xlib, loaded at run time; only
# its headers are needed here.
find_package (X11 REQUIRED)

add_library (vl_core STATIC ${VL_CORE_SOURCES})
target_include_directories (vl_core PUBLIC "${PROJECT_SOURCE_DIR}/source")
target_include_directories (vl_core SYSTEM PRIVATE ${X11_INCLUDE_DIR})
target_link_libraries (vl_core PUBLIC juce_modules vl_resources PRIVATE PkgConfig::LIBDEFLATE ${CMAKE_DL_LIBS} vl_warnings)

juce_add_gui_app (vl_installer
    PRODUCT_NAME "vl_installer"
    COMPANY_NAME "${VL_COMPANY_NAME}"
    VERSION "${PROJECT_VERSION}")

target_sources (vl_installer PRIVATE source/Main.cpp)
target_link_libraries (vl_installer PRIVATE vl_core vl_warnings)
set_target_properties (vl_installer PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
