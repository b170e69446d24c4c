# The map view's repaints and panning against Qt's painter doing the same job.
if(TARGET zylgeo_gui)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(bench_geomap ${CMAKE_CURRENT_LIST_DIR}/bench_geomap.cpp)
  target_link_libraries(bench_geomap PRIVATE zylgeo::zylgeo Qt6::Gui benchmark::benchmark
    zyl_warnings)
  target_include_directories(bench_geomap PRIVATE ${PROJECT_SOURCE_DIR})
endif()
