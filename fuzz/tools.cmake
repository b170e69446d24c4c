# The tool's database import: GeoJSON text from outside, in process.
if(TARGET zylgeo_cli)
  target_compile_options(zylgeo_cli PRIVATE -fsanitize=fuzzer-no-link ${ZYL_FUZZ_COMMON})
  zyl_add_fuzzer(fuzz_geojson_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_geojson_import.cpp
    DEPS zylgeo_cli)
endif()
