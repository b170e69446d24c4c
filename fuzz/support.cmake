# The XML tag readers of zylbase.
zyl_add_fuzzer(fuzz_tagreader SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_tagreader.cpp DEPS zylgeo::zylbase)
