# The API reference: `cmake --build <dir> --target docs` runs Doxygen over the
# public headers (what ZylInstall.cmake installs) and the pages in docs/,
# writing HTML to <dir>/docs/html. A documentation error in a public header
# fails the target. Without Doxygen there is no docs target.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  return()
endif()

# The installed header folders; a folder inside another is read through it.
set(ZYL_DOCS_FOLDERS "")
foreach(dir platform/rtl support ${ZYL_MODULES})
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    continue()
  endif()
  set(nested FALSE)
  foreach(outer platform/rtl support ${ZYL_MODULES})
    string(FIND "${dir}/" "${outer}/" at)
    if(at EQUAL 0 AND NOT dir STREQUAL outer)
      set(nested TRUE)
    endif()
  endforeach()
  if(NOT nested)
    list(APPEND ZYL_DOCS_FOLDERS ${dir})
  endif()
endforeach()
list(REMOVE_DUPLICATES ZYL_DOCS_FOLDERS)

set(ZYL_DOCS_PAGES README.md docs/tutorial.md docs/accuracy.md docs/CONTRIBUTING.md)
set(ZYL_DOCS_INPUT "")
foreach(item IN LISTS ZYL_DOCS_PAGES ZYL_DOCS_FOLDERS)
  string(APPEND ZYL_DOCS_INPUT " \\\n                         \"${PROJECT_SOURCE_DIR}/${item}\"")
endforeach()
set(ZYL_DOCS_MAINPAGE "${PROJECT_SOURCE_DIR}/README.md")
find_program(ZYL_AWK awk)
mark_as_advanced(ZYL_AWK)
set(ZYL_DOCS_HEADER_FILTER "")
if(ZYL_AWK)
  set(ZYL_DOCS_HEADER_FILTER "\"*.h=${ZYL_AWK} -f ${PROJECT_SOURCE_DIR}/docs/header_filter.awk\"")
endif()
set(ZYL_DOCS_OUTPUT_DIR ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${ZYL_DOCS_OUTPUT_DIR}/Doxyfile @ONLY)

add_custom_target(docs
  # A fresh folder: pages of removed declarations must not linger.
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZYL_DOCS_OUTPUT_DIR}/html
  COMMAND Doxygen::doxygen ${ZYL_DOCS_OUTPUT_DIR}/Doxyfile
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "API reference (Doxygen) in ${ZYL_DOCS_OUTPUT_DIR}/html"
  VERBATIM)
