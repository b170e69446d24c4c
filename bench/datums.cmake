# Geocentric conversion and datum transformation: throughput against
# GeographicLib's Geocentric and a PROJ Helmert pipeline (both benchmark-only
# peers; Debian: libgeographiclib-dev, libproj-dev), and the accuracy of the
# one-step inverse against GeographicLib's exact one.
list(APPEND CMAKE_MODULE_PATH /usr/share/cmake/geographiclib)
find_package(GeographicLib QUIET)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ZYL_PROJ QUIET IMPORTED_TARGET proj)
endif()
if(NOT GeographicLib_FOUND)
  message(STATUS "GeographicLib not found: skipping accuracy_geocentric and bench_datums")
else()
  add_executable(accuracy_geocentric accuracy_geocentric.cpp)
  target_link_libraries(accuracy_geocentric PRIVATE zylgeo::core ${GeographicLib_LIBRARIES}
    zyl_warnings)
  target_include_directories(accuracy_geocentric SYSTEM PRIVATE ${GeographicLib_INCLUDE_DIRS})
endif()

if(GeographicLib_FOUND AND ZYL_PROJ_FOUND)
  add_executable(bench_datums bench_datums.cpp)
  target_link_libraries(bench_datums PRIVATE zylgeo::core benchmark::benchmark
    ${GeographicLib_LIBRARIES} PkgConfig::ZYL_PROJ zyl_warnings)
  target_include_directories(bench_datums SYSTEM PRIVATE ${GeographicLib_INCLUDE_DIRS})
elseif(GeographicLib_FOUND)
  message(STATUS "PROJ not found (Debian: libproj-dev): skipping bench_datums")
endif()
