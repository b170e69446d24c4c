# The calibration file readers of the map module.
zyl_add_fuzzer(fuzz_calibration SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_calibration.cpp
  DEPS zylgeo::core)
# Control-point files and world files of GIS tools.
zyl_add_fuzzer(fuzz_calinterop SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_calinterop.cpp
  DEPS zylgeo::core)
# The landmark file and symbol repository readers.
zyl_add_fuzzer(fuzz_landmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_landmarks.cpp DEPS zylgeo::core)
zyl_add_fuzzer(fuzz_symbolrepo SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_symbolrepo.cpp DEPS zylgeo::core)
# The GPX and GeoJSON landmark readers, with their library instrumented too.
if(TARGET zylgeo_exchange)
  target_compile_options(zylgeo_exchange_objects PRIVATE -fsanitize=fuzzer-no-link ${ZYL_FUZZ_COMMON})
  target_link_options(zylgeo_exchange PRIVATE -fsanitize=${ZYL_FUZZ_SANITIZERS})
  zyl_add_fuzzer(fuzz_gpx_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_gpx_import.cpp
    DEPS zylgeo::exchange)
  zyl_add_fuzzer(fuzz_lmgeojson_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lmgeojson_import.cpp
    DEPS zylgeo::exchange)
endif()
# The landmark file's byte scanner against the general reader (the objects:
# the scanner is internal to the library).
zyl_add_fuzzer(fuzz_lmfile_fastpath SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_lmfile_fastpath.cpp
  DEPS zylgeo_core_objects)
