# The GUI platform layer against Qt, libjpeg-turbo and ImageMagick (the
# latter through its command-line tool's -bench option, when installed).
if(TARGET zylvcl)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  find_package(JPEG REQUIRED)
  add_executable(bench_vcl ${CMAKE_CURRENT_LIST_DIR}/bench_vcl.cpp)
  target_link_libraries(bench_vcl PRIVATE zylgeo::zylvcl Qt6::Gui JPEG::JPEG benchmark::benchmark
    zyl_warnings)
endif()
