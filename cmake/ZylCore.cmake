# zylgeo::core is the GUI-free part: geodesy, the database and the
# calibration engine. Each module folder adds its sources to
# zylgeo_core_objects (the objects zylgeo_core is linked from) with
# target_sources.
zyl_add_library(zylgeo_core core DEPS zylgeo::zylbase zylgeo::zylmath)

