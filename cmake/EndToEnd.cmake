# End-to-end tests: the real vl_installer under Xvfb with openbox, driven by xdotool (tests/e2e/test_*.py).
# One ctest entry per test file; screenshots land in e2e-screenshots/<TestClass.test_method>/ of the build tree.
find_package (Python3 COMPONENTS Interpreter REQUIRED)

set (VL_E2E_DIR "${PROJECT_SOURCE_DIR}/tests/e2e")
set (VL_E2E_SCREENSHOTS "${CMAKE_BINARY_DIR}/e2e-screenshots")

set (VL_E2E_ENVIRONMENT
    "VL_INSTALLER=$<TARGET_FILE:vl_installer>"
    "VL_E2E_SCREENSHOTS=${VL_E2E_SCREENSHOTS}"
    "VL_SCREEN_JSON=${VL_SCREEN_JSON}"
    "PYTHONUNBUFFERED=1")
# The archives the build embeds, to compare installed bundles with.
if (DEFINED VL_PAYLOAD_ARCHIVE_DIR)
    list (APPEND VL_E2E_ENVIRONMENT "VL_PAYLOAD_ARCHIVES=${VL_PAYLOAD_ARCHIVE_DIR}")
endif()

file (GLOB VL_E2E_TEST_FILES CONFIGURE_DEPENDS "${VL_E2E_DIR}/test_*.py")

foreach (test_file IN LISTS VL_E2E_TEST_FILES)
    get_filename_component (test_module "${test_file}" NAME_WE)
    string (REGEX REPLACE "^test_" "" test_label "${test_module}")

    # -B keeps the source tree free of bytecode caches.
    add_test (NAME e2e_${test_label}
        COMMAND "${Python3_EXECUTABLE}" -B -m unittest -v ${test_module}
        WORKING_DIRECTORY "${VL_E2E_DIR}")

    # One end-to-end file at a time: each runs its own X server, and install runs keep a core busy.
    set_tests_properties (e2e_${test_label} PROPERTIES
        ENVIRONMENT "${VL_E2E_ENVIRONMENT}"
        TIMEOUT 180
        RESOURCE_LOCK vl_e2e
        LABELS e2e)
endforeach()
