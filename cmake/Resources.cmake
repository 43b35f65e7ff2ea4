# The embedded resource table: BinaryData (24 files, embedded with the assembler's .incbin) and ProjectInfo.
# The table is regenerated whenever a resource changes; the object also depends on every file, so a change
# of contents that keeps the size still rebuilds it.

set (VL_RESOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/resources")
set (VL_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")

# Table order (not alphabetical); the archives come from the payload build.
set (VL_RESOURCE_FILES
    "${VL_PAYLOAD_ARCHIVE_DIR}/lv2.zip"
    "${VL_PAYLOAD_ARCHIVE_DIR}/clap.zip"
    "${VL_PAYLOAD_ARCHIVE_DIR}/vst3.zip"
    "${VL_RESOURCE_DIR}/SF-Pro-Rounded-Regular.otf"
    "${VL_RESOURCE_DIR}/SF-Pro-Rounded-Semibold.otf"
    "${VL_RESOURCE_DIR}/vl_figure.png"
    "${VL_RESOURCE_DIR}/icon_aax.svg"
    "${VL_RESOURCE_DIR}/icon_auv2.svg"
    "${VL_RESOURCE_DIR}/icon_auv3.svg"
    "${VL_RESOURCE_DIR}/icon_clap.svg"
    "${VL_RESOURCE_DIR}/icon_discord.svg"
    "${VL_RESOURCE_DIR}/icon_eula.svg"
    "${VL_RESOURCE_DIR}/icon_help.svg"
    "${VL_RESOURCE_DIR}/icon_install.svg"
    "${VL_RESOURCE_DIR}/icon_lv2.svg"
    "${VL_RESOURCE_DIR}/icon_mail.svg"
    "${VL_RESOURCE_DIR}/icon_manual.svg"
    "${VL_RESOURCE_DIR}/icon_success.svg"
    "${VL_RESOURCE_DIR}/icon_vst3.svg"
    "${VL_RESOURCE_DIR}/icon_warning.svg"
    "${VL_RESOURCE_DIR}/icon_web.svg"
    "${VL_RESOURCE_DIR}/icon_changelog.svg"
    "${VL_RESOURCE_DIR}/logo_veltrona.svg"
    "${VL_RESOURCE_DIR}/CHANGELOG.md")

# vl_add_resource_table (TARGET dir FILES ...): a static library holding the generated table for FILES.
# The benchmark uses it too, with real-size archives.
function (vl_add_resource_table target out_dir)
    set (files ${ARGN})
    string (REPLACE ";" "|" file_arg "${files}")
    add_custom_command (
        OUTPUT "${out_dir}/BinaryData.h" "${out_dir}/BinaryData.cpp" "${out_dir}/BinaryData.stamp"
        COMMAND "${CMAKE_COMMAND}" "-DOUT_DIR=${out_dir}" "-DFILES=${file_arg}"
                -P "${PROJECT_SOURCE_DIR}/scripts/generate_binary_data.cmake"
        DEPENDS ${files} "${PROJECT_SOURCE_DIR}/scripts/generate_binary_data.cmake"
        COMMENT "Generating the embedded resource table in ${out_dir}"
        VERBATIM)
    add_library (${target} STATIC "${out_dir}/BinaryData.cpp")
    set_source_files_properties ("${out_dir}/BinaryData.cpp" PROPERTIES OBJECT_DEPENDS "${files}")
    target_include_directories (${target} PUBLIC "${out_dir}")
    target_link_libraries (${target} PRIVATE vl_warnings)
endfunction()

vl_add_resource_table (vl_resources "${VL_GENERATED_DIR}" ${VL_RESOURCE_FILES})
add_dependencies (vl_resources vl_payload_archives)

math (EXPR VL_VERSION_NUMBER
    "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}"
    OUTPUT_FORMAT HEXADECIMAL)
configure_file (cmake/ProjectInfo.h.in "${VL_GENERATED_DIR}/ProjectInfo.h" @ONLY)
target_include_directories (vl_resources PUBLIC "${VL_GENERATED_DIR}")
