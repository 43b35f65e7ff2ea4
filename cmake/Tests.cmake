# Unit tests (GoogleTest, one executable) and end-to-end tests (the real program under Xvfb).
find_package (GTest REQUIRED)
find_package (ZLIB REQUIRED) # the tests build their zip archives with zlib
include (GoogleTest)

set (VL_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
file (MAKE_DIRECTORY "${VL_TEST_HOME}")

file (GLOB VL_UNIT_TEST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/unit/*.cpp")
add_executable (vl_unit_tests ${VL_UNIT_TEST_SOURCES})
target_link_libraries (vl_unit_tests PRIVATE vl_core GTest::gtest ZLIB::ZLIB vl_warnings)
target_compile_definitions (vl_unit_tests PRIVATE
    VL_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests"
    VL_PAYLOAD_DIR="${PROJECT_SOURCE_DIR}/payload")

# Tests never see the real home folder: each one also sets its own temporary HOME.
gtest_discover_tests (vl_unit_tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "HOME=${VL_TEST_HOME}")

if (EXISTS "${PROJECT_SOURCE_DIR}/cmake/EndToEnd.cmake")
    include (cmake/EndToEnd.cmake)
endif()

include (cmake/ReleaseCheck.cmake)

# The whole unit suite again as an ordinary user: as root, permission checks cannot fail and their tests
# skip, so this run fails if any of them is still skipped.
add_test (NAME unit_tests_unprivileged
    COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/run_unprivileged.sh" "$<TARGET_FILE:vl_unit_tests>")
set_tests_properties (unit_tests_unprivileged PROPERTIES
    FAIL_REGULAR_EXPRESSION "permissions do not stop root")
