# Unit tests (GoogleTest, one executable) and end-to-end tests (the real program under Xvfb).
find_package (GTest REQUIRED)
include (GoogleTest)

set (VL_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
file (MAKE_DIRECTORY "${VL_TEST_HOME}")

file (GLOB VL_UNIT_TEST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/unit/*.cpp")
add_executable (vl_unit_tests ${VL_UNIT_TEST_SOURCES})
target_link_libraries (vl_unit_tests PRIVATE vl_core GTest::gtest vl_warnings)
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
