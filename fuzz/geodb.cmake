# The database reader: patched file sets opened, searched and read.
zyl_add_fuzzer(fuzz_geodb SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_geodb.cpp DEPS zylgeo::core)
