# Warning flags shared by every target of the project (not by consumers).
add_library(zyl_warnings INTERFACE)
target_compile_options(zyl_warnings INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${ZYL_WERROR}>:-Werror>)
# g++ 12 reports -Wrestrict inside libstdc++'s string concatenation where no
# overlap exists (GCC bug 105651), mostly in the 32-bit build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zyl_warnings INTERFACE -Wno-restrict)
endif()

# zyl_add_library(<target> <export-name> SOURCES ... DEPS ...)
# A library of the project: warnings on, repository root on the include path,
# installed and exported as zylgeo::<export-name>.
set(ZYL_EXPORTED_TARGETS "" CACHE INTERNAL "")
function(zyl_add_library target export_name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} ${ARG_SOURCES})
  add_library(zylgeo::${export_name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name}
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE $<BUILD_INTERFACE:zyl_warnings>)
  set(ZYL_EXPORTED_TARGETS ${ZYL_EXPORTED_TARGETS} ${target} CACHE INTERNAL "")
endfunction()
