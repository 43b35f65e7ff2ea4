# The release (scripts/release.sh): built in a Debian 11 root, packed, run in a minimal Debian 11 root and a
# bare Debian 12 root, and built a second time without the compiler cache to the same checksum
# (tests/release/check_release.sh). The first run on a machine makes the roots; the second build always
# compiles everything.
add_test (NAME release_runs_on_debian11
    COMMAND bash "${PROJECT_SOURCE_DIR}/tests/release/check_release.sh")

# Alone, because it keeps both cores busy while it builds.
set_tests_properties (release_runs_on_debian11 PROPERTIES
    TIMEOUT 3600
    RUN_SERIAL TRUE
    LABELS release)
