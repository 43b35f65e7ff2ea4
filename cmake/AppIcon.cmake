# The application icon: resources/vl_installer.svg compiled into the installer (AppIconSvg.h) for the window's
# icon, and vl_render_icon, which draws the release's PNG from the same drawing.
set (VL_APP_ICON_SVG "${PROJECT_SOURCE_DIR}/resources/vl_installer.svg")
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VL_APP_ICON_SVG}")
file (READ "${VL_APP_ICON_SVG}" VL_APP_ICON_SVG_TEXT)
configure_file (cmake/AppIconSvg.h.in "${VL_GENERATED_DIR}/AppIconSvg.h" @ONLY)

add_executable (vl_render_icon EXCLUDE_FROM_ALL scripts/render_icon.cpp)
target_link_libraries (vl_render_icon PRIVATE vl_ui vl_warnings)
