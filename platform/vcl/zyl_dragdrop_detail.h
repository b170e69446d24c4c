// The drag of a control (one at a time), driven by the mouse input that the
// dragged control receives; used by TControl's input dispatch.
#pragma once

#include <cstdint>

#include "platform/vcl/zyl_controls.h"

namespace zyl::detail {

class TDragSession {
 public:
  /// Starts dragging Source from its last mouse position, ending another
  /// control's drag first. Automatic: started by a press in dmAutomatic.
  static void Begin(TControl* Source, bool Immediate, int32_t Threshold, bool Automatic);
  static bool IsSource(const TControl* Control) noexcept;
  /// True while any drag runs (waiting for its threshold or started).
  static bool Running() noexcept;
  /// The mouse moved to (X, Y), client coordinates of the dragged control.
  static void MoveTo(int32_t X, int32_t Y);
  /// What a button release at (X, Y) on the dragged control did.
  enum TRelease : uint8_t {
    rlDropped,    // the drag ended (dropped or cancelled); nothing else follows
    rlClickOnly,  // an automatic drag below its threshold: the press was a click
    rlUsual       // a manual drag below its threshold: the usual release follows
  };
  static TRelease Release(int32_t X, int32_t Y);
  /// Ends the running drag (see TControl::EndDrag).
  static void End(bool Drop);
  /// A control is being destroyed: no drag refers to it any more.
  static void Forget(const TControl* Control) noexcept;

 private:
  // The mouse is at P (client coordinates of the dragged control): the
  // control under it gets dsDragEnter or dsDragMove, the one it left
  // dsDragLeave; the cursor shows whether a drop there would be taken.
  static void Track(TPoint P);
  // Ends the drag; FromRelease: by the release of the button (else the
  // releases still to come on the dragged control are swallowed).
  static void Finish(bool Drop, bool FromRelease);
  // The threshold was passed (or the drag is immediate): OnStartDrag, then
  // the first tracking.
  static void StartDragging();
};

}  // namespace zyl::detail
