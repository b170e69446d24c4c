# The landmark layer's repaint with a long list against the repaint without
# landmarks plus the symbols it draws; adding to and searching the list.
if(TARGET zylgeo_gui)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(bench_landmarks ${CMAKE_CURRENT_LIST_DIR}/bench_landmarks.cpp)
  target_link_libraries(bench_landmarks PRIVATE zylgeo::zylgeo Qt6::Gui benchmark::benchmark
    zyl_warnings)
  target_include_directories(bench_landmarks PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# Reading a landmark file against pugixml's DOM parse of the same file.
find_package(pugixml REQUIRED)
add_executable(bench_lmfile ${CMAKE_CURRENT_LIST_DIR}/bench_lmfile.cpp)
target_link_libraries(bench_lmfile PRIVATE zylgeo::core pugixml::pugixml benchmark::benchmark
  zyl_warnings)
target_include_directories(bench_lmfile PRIVATE ${PROJECT_SOURCE_DIR})
