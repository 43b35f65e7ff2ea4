# The payload's plug-ins, unpacked as the installer would, checked in real hosts: Ardour's VST3 scanner,
# Qtractor's plug-in scanner, lilv's lv2apply, and our own host that runs one process block through each.

# JUCE's plug-in hosting (VST3 and LV2) compiled on its own, apart from the installer's modules, so that
# the application build never pays for it.
vl_add_juce_library (vl_host_juce "${JUCE_MODULES_DIR}" juce::juce_audio_processors)
target_link_libraries (vl_host_juce PUBLIC vl_juce_core juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions (vl_host_juce PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)

add_executable (vl_plugin_host "${PROJECT_SOURCE_DIR}/tests/hosts/PluginHost.cpp")
target_link_libraries (vl_plugin_host PRIVATE vl_host_juce vl_warnings ${CMAKE_DL_LIBS})

# lv2_validate checks the LV2's data; lilv's own tools list, describe and run it, with the version mapped
# from payload/VERSION.
add_test (NAME payload_lv2_plugin_runs
    COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/check_lv2_payload.sh"
            "${VL_PAYLOAD_ARCHIVE_DIR}/lv2.zip" "${Python3_EXECUTABLE}"
            ${QUILLON_LV2_MINOR_VERSION} ${QUILLON_LV2_MICRO_VERSION})

set (VL_PAYLOAD_CHECK "${PROJECT_SOURCE_DIR}/scripts/check_payload_hosts.sh")

add_test (NAME payload_vst3_ardour_scan
    COMMAND sh "${VL_PAYLOAD_CHECK}" ardour "${VL_PAYLOAD_ARCHIVE_DIR}/vst3.zip" "${Python3_EXECUTABLE}")
add_test (NAME payload_clap_qtractor_scan
    COMMAND sh "${VL_PAYLOAD_CHECK}" qtractor "${VL_PAYLOAD_ARCHIVE_DIR}/clap.zip" "${Python3_EXECUTABLE}")

foreach (format IN ITEMS vst3 lv2 clap)
    add_test (NAME payload_${format}_halves_a_sine
        COMMAND sh "${VL_PAYLOAD_CHECK}" process ${format} "${VL_PAYLOAD_ARCHIVE_DIR}/${format}.zip"
                "${Python3_EXECUTABLE}" $<TARGET_FILE:vl_plugin_host>)
endforeach()

# The host checks install where the format table says (screen.json).
set_tests_properties (payload_vst3_ardour_scan payload_clap_qtractor_scan
                      payload_vst3_halves_a_sine payload_lv2_halves_a_sine payload_clap_halves_a_sine
    PROPERTIES ENVIRONMENT "VL_SCREEN_JSON=${VL_SCREEN_JSON}")

# Two builds in different folders give the same archives.
add_test (NAME payload_builds_reproducibly
    COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/check_payload_reproducible.sh"
            "${PROJECT_SOURCE_DIR}" "${VL_PAYLOAD_ARCHIVE_DIR}")

# The entries' times follow the payload's commits: a later commit gives later times.
add_test (NAME payload_entry_times_follow_commits
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tests/payload/check_entry_times.py"
            "${PROJECT_SOURCE_DIR}" "${CMAKE_COMMAND}")
