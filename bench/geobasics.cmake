# Geodesy benchmarks against GeographicLib, and the accuracy of the series.
# GeographicLib is a benchmark-only peer (Debian: libgeographiclib-dev).
list(APPEND CMAKE_MODULE_PATH /usr/share/cmake/geographiclib)
find_package(GeographicLib QUIET)
if(NOT GeographicLib_FOUND)
  message(STATUS "GeographicLib not found: skipping bench_geobasics and accuracy_tm")
else()
  add_executable(bench_geobasics bench_geobasics.cpp)
  target_link_libraries(bench_geobasics PRIVATE zylgeo::core benchmark::benchmark
    ${GeographicLib_LIBRARIES} zyl_warnings)
  target_include_directories(bench_geobasics SYSTEM PRIVATE ${GeographicLib_INCLUDE_DIRS})

  add_executable(accuracy_tm accuracy_tm.cpp)
  target_link_libraries(accuracy_tm PRIVATE zylgeo::core ${GeographicLib_LIBRARIES} zyl_warnings)
  target_include_directories(accuracy_tm SYSTEM PRIVATE ${GeographicLib_INCLUDE_DIRS})
endif()
