# Benchmarks: built only on request (scripts/bench.sh), never by the default build or ctest.
add_executable (vl_install_bench EXCLUDE_FROM_ALL bench/install_bench.cpp)
target_link_libraries (vl_install_bench PRIVATE vl_core vl_warnings)
target_compile_definitions (vl_install_bench PRIVATE VL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
include (cmake/BenchScreen.cmake)
