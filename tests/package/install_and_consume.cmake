# cmake -P script: install BUILD_DIR into WORK_DIR/prefix, then configure,
# build and run the consumer project against that prefix only.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(header geobasics/zyl_geobasics.h support/zyl_zylbase.h platform/rtl/zyl_rtl.h)
  if(NOT EXISTS ${prefix}/include/${header})
    message(FATAL_ERROR "header not installed: ${header}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)

run(${WORK_DIR}/consumer/core_consumer)
if(NOT LAST_OUTPUT MATCHES "^33 391390.731 5817855.241")
  message(FATAL_ERROR "core consumer printed: ${LAST_OUTPUT}")
endif()
run(${WORK_DIR}/consumer/full_consumer)
if(NOT LAST_OUTPUT MATCHES "WGS 1984")
  message(FATAL_ERROR "full consumer printed: ${LAST_OUTPUT}")
endif()
