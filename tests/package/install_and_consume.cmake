# cmake -P script: install a build into WORK_DIR/prefix, then configure, build
# and run the consumer project against that prefix only.
#   BUILD_DIR     the build to install (the project's own, shared libraries), or
#   SOURCE_DIR    the sources to configure and build first as static libraries
#                 alone (no tests, benchmarks, tools or examples) in
#                 WORK_DIR/build, which is kept so that a rerun is incremental
#   CONSUMER_DIR  the consumer project
#   BUILD_TYPE, GENERATOR, CXX_COMPILER, WERROR  taken over from the main build
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${prefix} ${WORK_DIR}/consumer)
# The GUI consumer draws off screen.
set(ENV{QT_QPA_PLATFORM} offscreen)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

if(SOURCE_DIR)
  set(kind static)
  set(BUILD_DIR ${WORK_DIR}/build)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
      -DBUILD_SHARED_LIBS=OFF -DZYL_WERROR=${WERROR} -DZYL_BUILD_TESTS=OFF -DZYL_BUILD_BENCH=OFF
      -DZYL_BUILD_TOOLS=OFF -DZYL_BUILD_EXAMPLES=OFF -DZYL_BUILD_FUZZ=OFF)
  run(${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 2)
else()
  set(kind shared)
endif()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(header geobasics/zyl_geobasics.h support/zyl_zylbase.h platform/rtl/zyl_rtl.h
               platform/rtl/zyl_export.h platform/vcl/zyl_vcl.h)
  if(NOT EXISTS ${prefix}/include/${header})
    message(FATAL_ERROR "header not installed: ${header}")
  endif()
endforeach()
file(GLOB_RECURSE internal RELATIVE ${prefix} ${prefix}/include/*_detail.h)
if(internal)
  message(FATAL_ERROR "internal headers installed: ${internal}")
endif()
file(GLOB_RECURSE shared_libs ${prefix}/libzyl*.so*)
file(GLOB_RECURSE static_libs ${prefix}/libzyl*.a)
if(kind STREQUAL "static" AND (shared_libs OR NOT static_libs))
  message(FATAL_ERROR "a static build installed: ${shared_libs} ${static_libs}")
elseif(kind STREQUAL "shared" AND (static_libs OR NOT shared_libs))
  message(FATAL_ERROR "a shared build installed: ${shared_libs} ${static_libs}")
endif()

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer --parallel 2)

run(${WORK_DIR}/consumer/core_consumer)
if(NOT LAST_OUTPUT MATCHES "^33 391390.731 5817855.241 ${kind}\n")
  message(FATAL_ERROR "core consumer printed: ${LAST_OUTPUT}")
endif()
run(${WORK_DIR}/consumer/full_consumer)
if(NOT LAST_OUTPUT MATCHES "WGS 1984")
  message(FATAL_ERROR "full consumer printed: ${LAST_OUTPUT}")
endif()
run(${WORK_DIR}/consumer/vcl_consumer)
if(NOT LAST_OUTPUT MATCHES "^bmp ok, jpeg ok")
  message(FATAL_ERROR "GUI consumer printed: ${LAST_OUTPUT}")
endif()
