# The image readers of the GUI platform layer (not in a core-only build).
if(TARGET zylvcl)
  zyl_add_fuzzer(fuzz_bmp SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bmp.cpp DEPS zylgeo::zylvcl)
  zyl_add_fuzzer(fuzz_jpeg SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_jpeg.cpp DEPS zylgeo::zylvcl)
  zyl_add_fuzzer(fuzz_imagesize SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_imagesize.cpp
    DEPS zylgeo::zylvcl)
endif()
