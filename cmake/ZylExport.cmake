# The project's libraries: how each is built, what its users inherit, and
# which of its symbols a shared library exports.
#
# zyl_add_library(<target> <export-name> [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
# A library installed and exported as zylgeo::<export-name>, with the
# repository root (installed: the include folder) on its users' include path.
# DEPS are public dependencies; PRIVATE_DEPS are needed only to build the
# library (in a static build they still reach its users' link line). Outside
# packages are linked only through these two lists: the imported targets
# (<Package>::<Component>) that the installed package will refer to are
# recorded here, where they are visible, and its config file finds them.
#
# The sources are compiled once, into the OBJECT library <target>_objects, and
# <target> is linked from those objects. Sources added later go to
# <target>_objects. White-box tests that call functions outside the public
# interface (namespaces detail, geodb_detail, calib_detail) link
# <target>_objects in place of <target>: with ZYL_HIDDEN_VISIBILITY the shared
# library no longer exports those functions, the objects still define them.
# Such a test must not link <target> as well (two copies of the library's
# state).
#
# ZYL_API (platform/rtl/zyl_export.h) marks what a shared library exports; in
# a static build the targets pass ZYL_STATIC to themselves and their users,
# and ZYL_API is empty.
set(ZYL_EXPORTED_TARGETS "" CACHE INTERNAL "")
function(zyl_add_library target export_name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(objects ${target}_objects)
  add_library(${objects} OBJECT ${ARG_SOURCES})
  add_library(${target} $<TARGET_OBJECTS:${objects}>)
  add_library(zylgeo::${export_name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name} LINKER_LANGUAGE CXX
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  get_target_property(type ${target} TYPE)
  foreach(t ${objects} ${target})
    target_include_directories(${t} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${t} PUBLIC cxx_std_20)
    target_link_libraries(${t} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_definitions(${t} PUBLIC ZYL_STATIC)
    endif()
  endforeach()
  target_link_libraries(${objects} PRIVATE zyl_warnings)
  if(ZYL_HIDDEN_VISIBILITY)
    set_target_properties(${objects} PROPERTIES CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()
  set(ZYL_EXPORTED_TARGETS ${ZYL_EXPORTED_TARGETS} ${target} CACHE INTERNAL "")

  # An installed shared library names its private shared dependencies too (the
  # linker searches them for indirect symbols).
  foreach(dep IN LISTS ARG_DEPS ARG_PRIVATE_DEPS)
    if(NOT dep MATCHES "^([A-Za-z0-9_]+)::" OR CMAKE_MATCH_1 STREQUAL "zylgeo")
      continue()
    endif()
    get_target_property(dep_type ${dep} TYPE)
    if(dep IN_LIST ARG_DEPS OR type STREQUAL "STATIC_LIBRARY" OR dep_type STREQUAL "SHARED_LIBRARY")
      set_property(GLOBAL APPEND PROPERTY ZYL_PACKAGE_IMPORTED_TARGETS ${dep})
    endif()
  endforeach()
endfunction()

# Sources given to <target> itself would be missing from <target>_objects and
# so from the white-box tests: checked once the whole project is configured.
function(zyl_check_library_sources)
  foreach(target ${ZYL_EXPORTED_TARGETS})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(REMOVE_ITEM sources $<TARGET_OBJECTS:${target}_objects>)
    if(sources)
      message(FATAL_ERROR "${target}: add the sources to ${target}_objects: ${sources}")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL zyl_check_library_sources)
