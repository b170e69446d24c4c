# The calibration file readers of the map module.
zyl_add_fuzzer(fuzz_calibration SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_calibration.cpp
  DEPS zylgeo::core)
