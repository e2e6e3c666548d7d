# Google Benchmark for the Windows target, built from Debian's source package, which the setup
# script unpacks into the build tree. Without it the benchmarks are left out.
set(BENCHMARK_SOURCE_DIR ${CMAKE_BINARY_DIR}/third_party/benchmark CACHE PATH "Google Benchmark sources")
if(EXISTS ${BENCHMARK_SOURCE_DIR}/CMakeLists.txt)
    set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_ENABLE_GTEST_TESTS OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_USE_BUNDLED_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${BENCHMARK_SOURCE_DIR} ${CMAKE_BINARY_DIR}/benchmark EXCLUDE_FROM_ALL)
else()
    message(STATUS "Google Benchmark sources not found in ${BENCHMARK_SOURCE_DIR}: no benchmarks")
endif()
