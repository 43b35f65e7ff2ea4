# Unit tests (GoogleTest) in two executables, as the layers split: vl_core_tests for the window-free layers
# (engine, core, command line; no GUI is ever started), vl_ui_tests for the window. Then the end-to-end tests
# (the real program under Xvfb).
find_package (GTest REQUIRED)
find_package (ZLIB REQUIRED) # the tests build their zip archives with zlib
include (GoogleTest)

set (VL_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
file (MAKE_DIRECTORY "${VL_TEST_HOME}")

# vl_add_unit_tests (target folder layer...): tests/unit/<folder>/*.cpp linked with the given layers.
function (vl_add_unit_tests target folder)
    file (GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/unit/${folder}/*.cpp")
    add_executable (${target} ${sources})
    target_include_directories (${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/unit")
    target_link_libraries (${target} PRIVATE ${ARGN} GTest::gtest ZLIB::ZLIB vl_warnings)
    target_compile_definitions (${target} PRIVATE
        VL_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests"
        VL_PAYLOAD_DIR="${PROJECT_SOURCE_DIR}/payload")

    # Tests never see the real home folder: each one also sets its own temporary HOME.
    # Listing builds the parameter tables (some hold megabytes of test data): allow for a busy machine.
    gtest_discover_tests (${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "HOME=${VL_TEST_HOME}")
endfunction()

vl_add_unit_tests (vl_core_tests core vl_cli)
vl_add_unit_tests (vl_ui_tests ui vl_ui)

# The durable-sync test records which paths the engine syncs and renames, in order: the window-free suite
# links its own wrappers in front of these calls, which pass every call on.
target_link_options (vl_core_tests PRIVATE
    "LINKER:--wrap=fsync,--wrap=fdatasync,--wrap=syncfs,--wrap=rename,--wrap=renameat,--wrap=renameat2")

# The window-free suite again as an ordinary user: as root, permission checks cannot fail and their tests
# skip, so this run fails if any of them is still skipped.
add_test (NAME unit_tests_unprivileged
    COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/run_unprivileged.sh" "$<TARGET_FILE:vl_core_tests>")
set_tests_properties (unit_tests_unprivileged PROPERTIES
    FAIL_REGULAR_EXPRESSION "permissions do not stop root")

if (EXISTS "${PROJECT_SOURCE_DIR}/cmake/EndToEnd.cmake")
    include (cmake/EndToEnd.cmake)
endif()

include (cmake/Fuzz.cmake)
include (cmake/ReleaseCheck.cmake)
