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
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(ZYL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zylgeo)
install(EXPORT zylgeoTargets NAMESPACE zylgeo:: DESTINATION ${ZYL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zylgeoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zylgeoConfig.cmake INSTALL_DESTINATION ${ZYL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zylgeoConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zylgeoConfig.cmake ${PROJECT_BINARY_DIR}/zylgeoConfigVersion.cmake
  DESTINATION ${ZYL_CMAKE_DIR})
