# The atlas and the viewer as a user meets them: switching to a map of a
# 2000 x 1500 JPEG, the viewer's start to its first painted frame of the
# sample atlas, and the build of that atlas (both programs run as children).
if(TARGET zylgeo_gui AND TARGET zylgeo-viewer AND TARGET zylgeo)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(bench_atlas ${CMAKE_CURRENT_LIST_DIR}/bench_atlas.cpp)
  target_link_libraries(bench_atlas PRIVATE zylgeo::zylgeo Qt6::Widgets benchmark::benchmark
    zyl_warnings)
  target_include_directories(bench_atlas PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(bench_atlas PRIVATE
    ZYL_VIEWER_EXE="$<TARGET_FILE:zylgeo-viewer>" ZYLGEO_EXE="$<TARGET_FILE:zylgeo>"
    ZYL_WORLD_ATLAS_DIR="${PROJECT_SOURCE_DIR}/data/node_modules/world-atlas"
    ZYL_EARTH_IMAGE="/usr/share/xplanet/images/earth.jpg")
  add_dependencies(bench_atlas zylgeo-viewer zylgeo)
endif()
