# The calibration file readers of the map module.
zyl_add_fuzzer(fuzz_calibration SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_calibration.cpp
  DEPS zylgeo::core)
# The landmark file and symbol repository readers.
zyl_add_fuzzer(fuzz_landmarks SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_landmarks.cpp DEPS zylgeo::core)
zyl_add_fuzzer(fuzz_symbolrepo SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_symbolrepo.cpp DEPS zylgeo::core)
