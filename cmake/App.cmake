# The application in one library per layer; each links only the layers below it:
#   vl_engine  source/engine  unpacking and placing bundles; knows nothing of formats or settings
#   vl_core    source/core    the format table, settings file, status and the session; window-free
#   vl_cli     source/cli     the command line
#   vl_ui      source/ui      the window; the only library that links JUCE's GUI modules
#   vl_installer source/app   the entry point

# The install engine inflates archives with the system's libdeflate (whole buffers, straight into the output).
find_package (PkgConfig REQUIRED)
pkg_check_modules (LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)

# The settings file is parsed with the system's expat (built and fuzzed for hostile input).
pkg_check_modules (EXPAT REQUIRED IMPORTED_TARGET expat)

# The desktop's scale hints and the window's maximised state are read through JUCE's own X11 layer, which
# loads Xlib at run time; only its headers are needed here.
find_package (X11 REQUIRED)

# vl_add_layer (target folder): the layer's library from source/<folder>/*.cpp, its headers public.
function (vl_add_layer target folder)
    file (GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/source/${folder}/*.cpp")
    add_library (${target} STATIC ${sources})
    target_include_directories (${target} PUBLIC "${PROJECT_SOURCE_DIR}/source/${folder}")
    target_link_libraries (${target} PRIVATE vl_warnings)
endfunction()

vl_add_layer (vl_engine engine)
target_link_libraries (vl_engine PUBLIC vl_juce_core PRIVATE PkgConfig::LIBDEFLATE)

vl_add_layer (vl_core core)
target_link_libraries (vl_core PUBLIC vl_engine vl_resources PRIVATE PkgConfig::LIBDEFLATE PkgConfig::EXPAT)

vl_add_layer (vl_cli cli)
target_link_libraries (vl_cli PUBLIC vl_core PRIVATE ${CMAKE_DL_LIBS})

vl_add_layer (vl_ui ui)
target_include_directories (vl_ui SYSTEM PRIVATE ${X11_INCLUDE_DIR})
target_link_libraries (vl_ui PUBLIC vl_core vl_juce_gui)

juce_add_gui_app (vl_installer
    PRODUCT_NAME "vl_installer"
    COMPANY_NAME "${VL_COMPANY_NAME}"
    VERSION "${PROJECT_VERSION}")

target_sources (vl_installer PRIVATE source/app/Main.cpp)
target_link_libraries (vl_installer PRIVATE vl_cli vl_ui vl_warnings)
set_target_properties (vl_installer PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
