# The application icon: resources/vl_installer.svg compiled into the installer (AppIconSvg.h) for the window's
# icon and the menu's scalable icon, and vl_render_icon, which draws the menu's 256 x 256 PNG from the same
# drawing at build time (vl_menu_icon, embedded for --add-to-menu).
set (VL_APP_ICON_SVG "${PROJECT_SOURCE_DIR}/resources/vl_installer.svg")
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VL_APP_ICON_SVG}")
file (READ "${VL_APP_ICON_SVG}" VL_APP_ICON_SVG_TEXT)
configure_file (cmake/AppIconSvg.h.in "${VL_GENERATED_DIR}/AppIconSvg.h" @ONLY)

add_executable (vl_render_icon EXCLUDE_FROM_ALL scripts/render_icon.cpp)
target_link_libraries (vl_render_icon PRIVATE vl_ui vl_warnings)

set (VL_MENU_ICON_DIR "${VL_GENERATED_DIR}/menu-icon")
add_custom_command (
    OUTPUT "${VL_MENU_ICON_DIR}/vl_installer-256.png"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VL_MENU_ICON_DIR}"
    COMMAND vl_render_icon "${VL_MENU_ICON_DIR}/vl_installer-256.png" 256
    DEPENDS vl_render_icon
    COMMENT "Drawing the menu's 256 x 256 icon"
    VERBATIM)
add_custom_command (
    OUTPUT "${VL_MENU_ICON_DIR}/MenuIconPng.cpp"
    COMMAND "${CMAKE_COMMAND}" "-DIN=${VL_MENU_ICON_DIR}/vl_installer-256.png"
            "-DOUT=${VL_MENU_ICON_DIR}/MenuIconPng.cpp" -DNAME=MenuIconPng
            -P "${PROJECT_SOURCE_DIR}/scripts/embed_bytes.cmake"
    DEPENDS "${VL_MENU_ICON_DIR}/vl_installer-256.png" "${PROJECT_SOURCE_DIR}/scripts/embed_bytes.cmake"
    VERBATIM)
add_library (vl_menu_icon STATIC "${VL_MENU_ICON_DIR}/MenuIconPng.cpp")
target_link_libraries (vl_cli PRIVATE vl_menu_icon)
