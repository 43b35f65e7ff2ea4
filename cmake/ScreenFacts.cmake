# screen.json: the main screen's and panels' layout, the palette, the format table and the product's texts
# as this build carries them, written by vl_screen_json from the window's own tables. The end-to-end harness
# and the payload checks read it (VL_SCREEN_JSON) instead of keeping copies.
set (VL_SCREEN_JSON "${VL_GENERATED_DIR}/screen.json")

add_executable (vl_screen_json scripts/screen_json.cpp)
target_link_libraries (vl_screen_json PRIVATE vl_ui vl_warnings)

add_custom_command (OUTPUT "${VL_SCREEN_JSON}"
    COMMAND vl_screen_json "${VL_SCREEN_JSON}"
    DEPENDS vl_screen_json
    VERBATIM)
add_custom_target (vl_screen_facts ALL DEPENDS "${VL_SCREEN_JSON}")

# Whatever builds the installer also writes the facts its tests read.
add_dependencies (vl_installer vl_screen_facts)
