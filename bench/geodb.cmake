# Database benchmarks against SQLite (a benchmark-only peer; Debian: libsqlite3-dev).
find_package(SQLite3 QUIET)
if(NOT SQLite3_FOUND)
  message(STATUS "SQLite3 not found: skipping bench_geodb")
else()
  add_executable(bench_geodb ${CMAKE_CURRENT_LIST_DIR}/bench_geodb.cpp)
  target_link_libraries(bench_geodb PRIVATE zylgeo::core benchmark::benchmark SQLite::SQLite3
    zyl_warnings)
endif()
