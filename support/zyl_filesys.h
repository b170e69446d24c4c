// File-name helpers of zylbase: pure text operations on names, no access to
// the file system. Both '/' and '\' separate folders, so that names written
// on other systems split correctly.
#pragma once

#include "platform/rtl/zyl_types.h"

namespace zyl {

/// The file name of s without its folder: the text after the last '/' or
/// '\' (s itself when it has no separator; "" when s ends with one).
/// Examples: "/maps/world.dat" -> "world.dat", "C:\maps\a.bmp" -> "a.bmp".
String StripPath(const String& s);

/// s without the last extension of its file name, the folder kept. The
/// extension runs from the last '.' of the file name (the part after the last
/// separator) to the end; a dot in a folder name never counts. A file name
/// whose only dot is its first character (".bashrc"), or that consists of
/// dots only ("..") has no extension and is returned unchanged; a trailing
/// dot is an empty extension and is removed ("name." -> "name").
/// Examples: "/m.v2/world.dat" -> "/m.v2/world", "a.tar.gz" -> "a.tar",
/// "/m.v2/world" -> "/m.v2/world".
String StripExtension(const String& s);

}  // namespace zyl
