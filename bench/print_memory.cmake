# Peak memory of a print at a large and a small scale (run under
# /usr/bin/time -f %M, see the program's head comment).
if(TARGET zylgeo_gui)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(print_memory ${CMAKE_CURRENT_LIST_DIR}/print_memory.cpp)
  target_link_libraries(print_memory PRIVATE zylgeo::zylgeo Qt6::Gui zyl_warnings)
  target_include_directories(print_memory PRIVATE ${PROJECT_SOURCE_DIR})
endif()
