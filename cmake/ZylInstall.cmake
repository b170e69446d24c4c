include(CMakePackageConfigHelpers)

# Public headers keep their repository paths (geobasics/zyl_geobasics.h, ...).
foreach(dir platform/rtl support ${ZYL_MODULES})
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    continue()
  endif()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir}
    FILES_MATCHING PATTERN "*.h" PATTERN "*_detail.h" EXCLUDE)
endforeach()

install(TARGETS ${ZYL_EXPORTED_TARGETS} EXPORT zylgeoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The outside packages the exported targets refer to (recorded by
# zyl_add_library), found by the package's config file. Imported targets are
# named <Package>::<Component>; Qt's components are found in one call.
get_property(imported GLOBAL PROPERTY ZYL_PACKAGE_IMPORTED_TARGETS)
set(qt_components "")
set(packages "")
foreach(dep IN LISTS imported)
  string(REGEX MATCH "^([A-Za-z0-9_]+)::([A-Za-z0-9_]+)$" matched "${dep}")
  if(CMAKE_MATCH_1 STREQUAL "Qt6")
    list(APPEND qt_components ${CMAKE_MATCH_2})
  else()
    list(APPEND packages ${CMAKE_MATCH_1})
  endif()
endforeach()
set(ZYL_PACKAGE_DEPENDENCIES "")
if(qt_components)
  list(REMOVE_DUPLICATES qt_components)
  list(JOIN qt_components " " qt_components)
  string(APPEND ZYL_PACKAGE_DEPENDENCIES "find_dependency(Qt6 COMPONENTS ${qt_components})\n")
endif()
list(REMOVE_DUPLICATES packages)
foreach(package IN LISTS packages)
  string(APPEND ZYL_PACKAGE_DEPENDENCIES "find_dependency(${package})\n")
endforeach()

set(ZYL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zylgeo)
install(EXPORT zylgeoTargets NAMESPACE zylgeo:: DESTINATION ${ZYL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zylgeoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zylgeoConfig.cmake INSTALL_DESTINATION ${ZYL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zylgeoConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zylgeoConfig.cmake ${PROJECT_BINARY_DIR}/zylgeoConfigVersion.cmake
  DESTINATION ${ZYL_CMAKE_DIR})
