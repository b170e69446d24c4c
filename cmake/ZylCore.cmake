# zylgeo::core is the GUI-free part: geodesy (and, as they land, the database
# and the calibration engine). zylgeo::zylgeo is everything; until the GUI
# modules land it is the core alone. Each module folder adds its sources to
# zylgeo_core with target_sources.
zyl_add_library(zylgeo_core core DEPS zylgeo::zylbase zylgeo::zylmath)

# The target is not named zylgeo: that name belongs to the command-line tool.
add_library(zylgeo_full INTERFACE)
add_library(zylgeo::zylgeo ALIAS zylgeo_full)
set_target_properties(zylgeo_full PROPERTIES EXPORT_NAME zylgeo)
target_link_libraries(zylgeo_full INTERFACE zylgeo::core)
set(ZYL_EXPORTED_TARGETS ${ZYL_EXPORTED_TARGETS} zylgeo_full CACHE INTERNAL "")
