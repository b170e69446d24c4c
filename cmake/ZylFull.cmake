# zylgeo::zylgeo is everything: the core and, where they are built, the GUI
# platform layer, the GUI modules and the exchange formats.
# The target is not named zylgeo: that name belongs to the command-line tool.
add_library(zylgeo_full INTERFACE)
add_library(zylgeo::zylgeo ALIAS zylgeo_full)
set_target_properties(zylgeo_full PROPERTIES EXPORT_NAME zylgeo)
target_link_libraries(zylgeo_full INTERFACE zylgeo::core)
set(ZYL_EXPORTED_TARGETS ${ZYL_EXPORTED_TARGETS} zylgeo_full CACHE INTERNAL "")
foreach(gui_lib zylvcl zylbaseframe zylgeo_gui zylgeo_exchange)
  if(TARGET ${gui_lib})
    target_link_libraries(zylgeo_full INTERFACE ${gui_lib})
  endif()
endforeach()
