// Application services: the message loop (Application), the cursor table
// (Screen) and the system clipboard (Clipboard()).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_controls.h"

namespace zyl {

/// The program's message loop, as far as library code needs it.
class ZYL_API TApplication : public TObject {
 public:
  /// Handles every pending event (input, paints, timers) and the deletions
  /// that Qt defers to the event loop (which Qt would otherwise hold back
  /// inside a nested loop), then returns. Without a Qt application object it
  /// only delivers posted input. Callers that loop on it (modal mouse input)
  /// must check their own end condition after each call.
  void ProcessMessages();
  /// Waits until at least one event arrives, then handles what is pending as
  /// ProcessMessages does. Posted input (PostMouseEvent, from any thread)
  /// counts as an event and wakes the wait. The thread sleeps while waiting:
  /// no core spins. Only a widget application (QApplication) can receive
  /// user input, so only then does it wait; without one it handles what is
  /// pending and does not wait.
  /// @return true when an event was handled or, with a QApplication, after
  ///   the wait; false when no event can arrive: no QApplication and no
  ///   posted input was pending (a modal loop must then give up).
  bool HandleMessage();
  /// What a posted mouse event does.
  enum TPostedMouseKind : uint8_t { pmkDown, pmkMove, pmkUp };
  /// Queues a mouse event for Control, delivered by the next
  /// ProcessMessages or HandleMessage (on the thread that calls them) as a
  /// native window delivers one (TControl::DispatchMouseDown, ...Move,
  /// ...Up with client coordinates: drags, Click and PopupMenu included; an
  /// exception from a handler goes to HandleException), with or without a
  /// display. Events are delivered in order; events posted by a handler
  /// follow those already queued. Lets programs and tests drive modal mouse
  /// input (TGeoMap::MouseBox) headless. Thread-safe; events for a control
  /// that is destroyed before delivery are dropped.
  void PostMouseEvent(TControl* Control, TPostedMouseKind Kind, TMouseButton Button,
                      TShiftState Shift, int32_t X, int32_t Y);
  /// True when a QApplication exists (controls get native windows).
  bool HasWindows() const;

  /// Called with an exception that escaped a control's handler (paint,
  /// mouse, wheel, combo-box choice) while Qt delivered an event: Qt cannot
  /// carry exceptions through its event loop, so the window catches them
  /// here. Raises OnException when assigned, else writes the message to
  /// standard error; the program goes on with the next event.
  void HandleException(const std::exception& E);
  using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
  const TExceptionEvent& OnException() const noexcept { return FOnException; }
  void SetOnException(TExceptionEvent Value) { FOnException = std::move(Value); }

 private:
  // Delivers the posted input queued so far; true when there was any.
  bool DeliverPostedInput();
  TExceptionEvent FOnException;
};

/// A cursor picture: an image, its hot spot and the colour shown as
/// transparent (clNone: none).
struct TCursorImage {
  std::shared_ptr<TBitmap> Image;
  TPoint HotSpot;
  TColor TransparentColor = clNone;
};

/// The cursor table. Standard cursors (numbers 0 and below, crHandPoint
/// included) are built in; applications register their own pictures under
/// positive numbers. Controls show the cursor of their Cursor number; an
/// unknown number shows the default arrow.
class ZYL_API TScreen : public TObject {
 public:
  /// Registers (or replaces) cursor Index; Image is copied. Numbers 0 and
  /// below are refused (ignored).
  void SetCursors(TCursor Index, const TBitmap& Image, TPoint HotSpot,
                  TColor TransparentColor = clNone);
  void SetCursors(TCursor Index, const TCursorImage& Cursor);
  /// The registered picture of Index, or null (standard or unknown).
  const TCursorImage* Cursors(TCursor Index) const;
  /// A cursor shown over every control of the program while not crDefault
  /// (an hourglass during long work).
  TCursor Cursor() const noexcept { return FCursor; }
  void SetCursor(TCursor Value);

 private:
  std::map<TCursor, TCursorImage> FCursors;
  TCursor FCursor = crDefault;
};

/// The system clipboard, for bitmaps. Assign(bitmap or JPEG image) puts the
/// picture on the clipboard; bitmap->Assign(Clipboard()) takes it from there
/// (EConvertError when the clipboard holds no picture). Works headless with
/// a process-local clipboard (Qt's offscreen platform).
class ZYL_API TClipboard : public TPersistent {
 public:
  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;
  /// True when the clipboard holds a picture.
  bool HasBitmap() const;
  void Clear();
};

/// A cursor compiled into the library ("CURGEOZOOM": hot spot 6, 6;
/// "CURGEOHAND": 0, 0; magenta is transparent). An unknown name raises
/// EResNotFound. Register it with Screen->SetCursors(Index, cursor).
ZYL_API TCursorImage LoadCursorResource(const String& Name);

ZYL_API extern TApplication* const Application;
ZYL_API extern TScreen* const Screen;
ZYL_API TClipboard* Clipboard();

}  // namespace zyl
