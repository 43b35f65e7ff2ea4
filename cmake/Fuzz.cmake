# The fuzz targets' corpora replayed under AddressSanitizer and UndefinedBehaviorSanitizer (scripts/fuzz.sh).
# Their build, with clang and apart from this one, is a test of its own that the replays wait for; it compiles
# juce_core once more, sanitised, so it takes minutes the first time and seconds after.
set (VL_FUZZ_ENVIRONMENT "VL_FUZZ_BUILD=${CMAKE_BINARY_DIR}/fuzz")

add_test (NAME fuzz_build COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fuzz.sh" build)
set_tests_properties (fuzz_build PROPERTIES
    ENVIRONMENT "${VL_FUZZ_ENVIRONMENT}"
    FIXTURES_SETUP vl_fuzz_targets
    TIMEOUT 3600
    LABELS fuzz)

foreach (target zip_reader settings_reader swap_record)
    add_test (NAME fuzz_replay_${target} COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/fuzz.sh" replay ${target})
    set_tests_properties (fuzz_replay_${target} PROPERTIES
        ENVIRONMENT "${VL_FUZZ_ENVIRONMENT}"
        FIXTURES_REQUIRED vl_fuzz_targets
        TIMEOUT 600
        LABELS fuzz)
endforeach()
