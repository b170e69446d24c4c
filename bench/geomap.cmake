# Calibration engine: refits, conversions, the SVD solver against Eigen's
# (a benchmark-only peer, Debian libeigen3-dev), calibration file I/O.
find_package(Eigen3 3.3 QUIET NO_MODULE)
if(NOT Eigen3_FOUND)
  message(STATUS "Eigen3 not found: skipping bench_calibration")
else()
  add_executable(bench_calibration ${CMAKE_CURRENT_LIST_DIR}/bench_calibration.cpp)
  target_link_libraries(bench_calibration PRIVATE zylgeo::core benchmark::benchmark Eigen3::Eigen
    zyl_warnings)
  target_include_directories(bench_calibration PRIVATE ${PROJECT_SOURCE_DIR})
endif()
