// Bridge for Qt applications: the native QWidget of a control, to place it
// in a Qt window (a layout, a splitter, a main window's central widget).
// This is the one header of the layer that includes a Qt header.
//
//   auto* view = new MyControl(nullptr);          // a TCustomControl subclass
//   layout->addWidget(zyl::NativeWidget(view));   // needs a QApplication
//
// The control keeps owning its widget: delete the control (or its owner)
// to remove it; if the window deletes the widget first, the control simply
// has no window any more.
#pragma once

#include <QWidget>

#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_controls.h"

namespace zyl {

/// Creates the control's native window if needed and returns its widget;
/// null when no QApplication exists.
ZYL_API QWidget* NativeWidget(TWinControl* Control);

}  // namespace zyl
