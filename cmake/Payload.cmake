# The payload: the Quillon plug-in in three formats (LV2 and CLAP in C, VST3 in C++ on the format's interface
# headers only) and the three zip archives the installer embeds, lv2.zip, clap.zip and vst3.zip in
# VL_PAYLOAD_ARCHIVE_DIR. Each binary is one small source file, so the payload costs the build seconds.
find_package (Python3 COMPONENTS Interpreter REQUIRED)

get_filename_component (VL_PAYLOAD_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../payload" ABSOLUTE)
get_filename_component (VL_PAYLOAD_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../scripts/make_payload_archive.py" ABSOLUTE)
set (VL_PAYLOAD_ARCHIVE_DIR "${CMAKE_BINARY_DIR}/payload")

# Quillon's version, written once in payload/VERSION. LV2 has a minor and a micro version only, and counts
# an odd one (or a minor version 0) as a development release: MAJOR.MINOR.PATCH becomes minor
# 100 * MAJOR + 2 * MINOR and micro 2 * PATCH, so 2.3.0 is 206.0 (payload/README.md).
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VL_PAYLOAD_SOURCE_DIR}/VERSION")
file (STRINGS "${VL_PAYLOAD_SOURCE_DIR}/VERSION" QUILLON_VERSION LIMIT_COUNT 1)

if (NOT QUILLON_VERSION MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]?)\\.(0|[1-9][0-9]*)$" OR CMAKE_MATCH_2 GREATER 49)
    message (FATAL_ERROR "payload/VERSION holds '${QUILLON_VERSION}', not MAJOR.MINOR.PATCH with MINOR below 50")
endif()

math (EXPR QUILLON_LV2_MINOR_VERSION "100 * ${CMAKE_MATCH_1} + 2 * ${CMAKE_MATCH_2}")
math (EXPR QUILLON_LV2_MICRO_VERSION "2 * ${CMAKE_MATCH_3}")

# The same folder as the resource table's (Resources.cmake), which the core includes.
set (VL_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")
configure_file ("${VL_PAYLOAD_SOURCE_DIR}/common/quillon_version.h.in" "${VL_GENERATED_DIR}/quillon_version.h" @ONLY)

set (VL_PAYLOAD_GENERATED_DIR "${VL_PAYLOAD_ARCHIVE_DIR}/generated")
configure_file ("${VL_PAYLOAD_SOURCE_DIR}/lv2/Quillon.lv2/manifest.ttl.in" "${VL_PAYLOAD_GENERATED_DIR}/manifest.ttl" @ONLY)
configure_file ("${VL_PAYLOAD_SOURCE_DIR}/vst3/Quillon.vst3/Contents/Resources/moduleinfo.json.in"
                "${VL_PAYLOAD_GENERATED_DIR}/moduleinfo.json" @ONLY)

# The entries' time: the commit time of the payload's sources, looked up at every build and rewritten only
# when it changes, which then repacks the archives.
set (VL_PAYLOAD_EPOCH_FILE "${VL_PAYLOAD_GENERATED_DIR}/epoch.txt")
add_custom_target (vl_payload_epoch
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DOUT=${VL_PAYLOAD_EPOCH_FILE}"
            -P "${PROJECT_SOURCE_DIR}/scripts/payload_epoch.cmake"
    BYPRODUCTS "${VL_PAYLOAD_EPOCH_FILE}"
    COMMENT "Looking up the payload's commit time"
    VERBATIM)

# vl_add_payload_module (target format output_name prefix suffix source): one payload binary, built into its own
# folder so that the VST3's Quillon.so and the LV2's libQuillon.so never meet. Stripped, so the archives do
# not carry build paths.
function (vl_add_payload_module target format output_name prefix suffix source)
    add_library (${target} MODULE "${VL_PAYLOAD_SOURCE_DIR}/${source}")
    set_target_properties (${target} PROPERTIES
        OUTPUT_NAME "${output_name}"
        PREFIX "${prefix}"
        SUFFIX "${suffix}"
        C_STANDARD 11
        C_STANDARD_REQUIRED ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        POSITION_INDEPENDENT_CODE ON
        LIBRARY_OUTPUT_DIRECTORY "${VL_PAYLOAD_ARCHIVE_DIR}/bin/${format}")
    target_include_directories (${target} PRIVATE "${VL_GENERATED_DIR}")
    target_compile_options (${target} PRIVATE -Wall -Wextra)
    target_link_options (${target} PRIVATE -s -Wl,--no-undefined)
endfunction()

vl_add_payload_module (vl_payload_lv2 lv2 Quillon "lib" ".so" lv2/quillon_lv2.c)
vl_add_payload_module (vl_payload_vst3 vst3 Quillon "" ".so" vst3/quillon_vst3.cpp)
vl_add_payload_module (vl_payload_clap clap Quillon "" ".clap" clap/quillon_clap.c)

target_link_libraries (vl_payload_lv2 PRIVATE m)
target_link_libraries (vl_payload_clap PRIVATE m)
# The VST3 interfaces (pluginterfaces) as Debian's JUCE ships them; no SDK code beyond the headers.
target_include_directories (vl_payload_vst3 SYSTEM PRIVATE "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

set (lv2_dir "${VL_PAYLOAD_SOURCE_DIR}/lv2/Quillon.lv2")
set (vst3_dir "${VL_PAYLOAD_SOURCE_DIR}/vst3/Quillon.vst3")

# Entry order is the order of the arguments; directory entries end in "/" and have no source.
add_custom_command (
    OUTPUT "${VL_PAYLOAD_ARCHIVE_DIR}/lv2.zip"
    COMMAND "${Python3_EXECUTABLE}" "${VL_PAYLOAD_SCRIPT}" --mtime-file "${VL_PAYLOAD_EPOCH_FILE}" "${VL_PAYLOAD_ARCHIVE_DIR}/lv2.zip"
            "Quillon.lv2/="
            "Quillon.lv2/ui.ttl=${lv2_dir}/ui.ttl"
            "Quillon.lv2/manifest.ttl=${VL_PAYLOAD_GENERATED_DIR}/manifest.ttl"
            "Quillon.lv2/dsp.ttl=${lv2_dir}/dsp.ttl"
            "Quillon.lv2/libQuillon.so=$<TARGET_FILE:vl_payload_lv2>"
    DEPENDS "${VL_PAYLOAD_SCRIPT}" "${VL_PAYLOAD_EPOCH_FILE}" "${lv2_dir}/ui.ttl" "${VL_PAYLOAD_GENERATED_DIR}/manifest.ttl" "${lv2_dir}/dsp.ttl"
            vl_payload_lv2
    COMMENT "Packing the LV2 payload"
    VERBATIM)

add_custom_command (
    OUTPUT "${VL_PAYLOAD_ARCHIVE_DIR}/clap.zip"
    COMMAND "${Python3_EXECUTABLE}" "${VL_PAYLOAD_SCRIPT}" --mtime-file "${VL_PAYLOAD_EPOCH_FILE}" "${VL_PAYLOAD_ARCHIVE_DIR}/clap.zip"
            "Quillon.clap=$<TARGET_FILE:vl_payload_clap>"
    DEPENDS "${VL_PAYLOAD_SCRIPT}" "${VL_PAYLOAD_EPOCH_FILE}" vl_payload_clap
    COMMENT "Packing the CLAP payload"
    VERBATIM)

add_custom_command (
    OUTPUT "${VL_PAYLOAD_ARCHIVE_DIR}/vst3.zip"
    COMMAND "${Python3_EXECUTABLE}" "${VL_PAYLOAD_SCRIPT}" --mtime-file "${VL_PAYLOAD_EPOCH_FILE}" "${VL_PAYLOAD_ARCHIVE_DIR}/vst3.zip"
            "Quillon.vst3/="
            "Quillon.vst3/Contents/="
            "Quillon.vst3/Contents/Resources/="
            "Quillon.vst3/Contents/Resources/moduleinfo.json=${VL_PAYLOAD_GENERATED_DIR}/moduleinfo.json"
            "Quillon.vst3/Contents/x86_64-linux/="
            "Quillon.vst3/Contents/x86_64-linux/Quillon.so=$<TARGET_FILE:vl_payload_vst3>"
    DEPENDS "${VL_PAYLOAD_SCRIPT}" "${VL_PAYLOAD_EPOCH_FILE}" "${VL_PAYLOAD_GENERATED_DIR}/moduleinfo.json" vl_payload_vst3
    COMMENT "Packing the VST3 payload"
    VERBATIM)

add_custom_target (vl_payload_archives ALL
    DEPENDS "${VL_PAYLOAD_ARCHIVE_DIR}/lv2.zip" "${VL_PAYLOAD_ARCHIVE_DIR}/clap.zip"
            "${VL_PAYLOAD_ARCHIVE_DIR}/vst3.zip")
add_dependencies (vl_payload_archives vl_payload_epoch)
