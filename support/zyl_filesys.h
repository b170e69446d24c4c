// File-name helpers of zylbase. StripPath and StripExtension are pure text
// operations on names; both '/' and '\' separate folders, so that names
// written on other systems split correctly. FindFileIgnoringCase looks into
// a folder.
#pragma once

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// The file name of s without its folder: the text after the last '/' or
/// '\' (s itself when it has no separator; "" when s ends with one).
/// Examples: "/maps/world.dat" -> "world.dat", "C:\maps\a.bmp" -> "a.bmp".
ZYL_API String StripPath(const String& s);

/// s without the last extension of its file name, the folder kept. The
/// extension runs from the last '.' of the file name (the part after the last
/// separator) to the end; a dot in a folder name never counts. A file name
/// whose only dot is its first character (".bashrc"), or that consists of
/// dots only ("..") has no extension and is returned unchanged; a trailing
/// dot is an empty extension and is removed ("name." -> "name").
/// Examples: "/m.v2/world.dat" -> "/m.v2/world", "a.tar.gz" -> "a.tar",
/// "/m.v2/world" -> "/m.v2/world".
ZYL_API String StripExtension(const String& s);

/// The existing file that FileName names, letter case of its file name
/// aside, for names written by tools that changed the case.
///
/// - FileName itself when a regular file of exactly that name exists.
/// - Otherwise the folder of FileName (its text up to the last separator,
///   which must exist as written; the current folder when there is none) is
///   searched for regular files whose names equal the file name of FileName
///   when ASCII letters are compared without case (other characters must be
///   equal). The result is that folder text followed by the found name; of
///   several such files, the one whose name comes first in ascending order
///   of UTF-16 code units, so the choice does not depend on the order in
///   which the system lists the folder.
/// - "" when there is no such file, FileName is empty or ends with a
///   separator, or the folder cannot be read.
/// Example: with only "/data/Maps/ALPS.JPG" present, "/data/Maps/Alps.jpg"
/// gives "/data/Maps/ALPS.JPG"; "/data/maps/Alps.jpg" gives "".
ZYL_API String FindFileIgnoringCase(const String& FileName);

}  // namespace zyl
