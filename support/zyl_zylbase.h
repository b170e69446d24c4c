// zylbase: the library's exception base, the enumerations and event types
// shared by its modules, a double rectangle, and the progress hooks of long
// numeric computations.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// Base of the errors the library's own modules raise, created from a message
/// text. The module classes (EZYLGeoBasicsError, EZYLGeoDBError,
/// EZYLGeoMapError, EZYLDStructError, EMathError) derive from it without
/// members of their own. It derives from zyl::Exception, the one class that
/// catches every error of the library (platform errors included); see
/// platform/rtl/zyl_exception.h for the whole hierarchy.
class ZYL_API EZYLError : public Exception {
 public:
  using Exception::Exception;
};

/// The prefix of a component's error message: `Component "Name": `, or
/// nothing for a component without a name, whose message is then the bare
/// text. Every component builds its messages through this.
ZYL_API String ComponentPrefix(const String& Name);

/// Frame styles of DrawFrame. fsSimple (ordinal 1) is the default of a map view.
enum TFrameStyle : uint8_t { fsNone, fsSimple, fsLowered, fsRaised, fsEmbossed, fsEngraved };

/// Zoom-by-dragging state of a map view.
enum TZoomState : uint8_t { zsIdle, zsDragging };

/// State of the modal mouse box of a map view.
enum TMouseBoxState : uint8_t { mbsIdle, mbsArmed, mbsDragging, mbsDone };

/// What the mouse does in a map view. The gaps are reserved ordinals that a
/// map view ignores (the mouse then does nothing); they keep the ordinals of
/// the named modes stable in stored settings.
enum TMouseActMode : uint8_t {
  maNone = 0,
  maPan = 1,
  maPanHoriz = 2,
  maPanVert = 3,
  maReserved4 = 4,
  maRubberBand = 5,
  maReserved6 = 6,
  maZoomWindow = 7,
  maReserved8 = 8,
  maZoomDrag = 9,
  maReserved10 = 10,
  maReserved11 = 11,
  maReserved12 = 12,
  maReserved13 = 13,
  maReserved14 = 14,
  maReserved15 = 15,
  maSelectRect = 16
};

/// Vertical alignment of a caption relative to its anchor point.
enum TVerticalAlignment : uint8_t { vaTop, vaCenter, vaBottom };

/// Angle formats of DegreeToStr: whole degrees, degrees and minutes, degrees,
/// minutes and seconds.
enum TDegreeFormat : uint8_t { dfDeg, dfDegMin, dfDegMinSec };

/// Language of month and day names in date parsing and formatting.
enum TLanguage : uint8_t { lanEnglish, lanGerman };

/// Rectangle in floating-point coordinates (for example degrees).
struct TRectDouble {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
};

/// Progress of a long operation: Percent runs from 0 to 100.
using TOnPercentDoneEvent = std::function<void(TObject* Sender, int32_t Percent)>;
/// The view was zoomed or panned.
using TZoomPanEvent = std::function<void(TObject* Sender)>;
/// A select rectangle ended: Kind tells how the four values are to be read
/// (the map view: 0 map-image pixels, 1 longitudes and latitudes).
using TSelectRectEvent =
    std::function<void(TObject* Sender, int32_t Kind, double X1, double Y1, double X2, double Y2)>;
/// A rubber-band action at a map-image position; the handler may move it.
using TOnRubberBandActionEvent = std::function<void(TObject* Sender, TPoint& Position)>;

/// Progress hooks of long numeric computations (the least-squares solver).
/// Such a computation adds 1 to ProcStat per step, calls MathFeedBackProc
/// with ProcStat when it is set, and gives up when AbortMathProc is true.
/// These are process-wide: set them from the thread that runs the computation.
ZYL_API extern double ProcStat;
ZYL_API extern std::function<void(double)> MathFeedBackProc;
ZYL_API extern bool AbortMathProc;

}  // namespace zyl
