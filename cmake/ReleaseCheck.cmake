# The release (scripts/release.sh): built in a Debian 11 root, packed, and run in a second, minimal Debian 11
# root (tests/release/check_release.sh). The first run on a machine makes both roots and builds everything
# once; later runs rebuild only what changed.
add_test (NAME release_runs_on_debian11
    COMMAND bash "${PROJECT_SOURCE_DIR}/tests/release/check_release.sh")

# Alone, because it keeps both cores busy while it builds.
set_tests_properties (release_runs_on_debian11 PROPERTIES
    TIMEOUT 3600
    RUN_SERIAL TRUE
    LABELS release)
