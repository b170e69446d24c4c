# The tool's database imports: GeoJSON and TopoJSON text from outside, in
# process.
if(TARGET zylgeo_cli)
  target_compile_options(zylgeo_cli PRIVATE -fsanitize=fuzzer-no-link ${ZYL_FUZZ_COMMON})
  foreach(format geojson topojson)
    zyl_add_fuzzer(fuzz_${format}_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_db_import.cpp
      DEPS zylgeo_cli)
    target_compile_definitions(fuzz_${format}_import PRIVATE ZYL_FUZZ_IMPORT="import-${format}")
  endforeach()
endif()
