// What the viewer's tests in a real window under Xvfb share: running Qt's
// event loop until something has happened, and reading the status bar.
#pragma once

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>
#include <QThread>
#include <QWindow>
#include <functional>

#include "platform/vcl/zyl_forms.h"
#include "viewer_window.h"

namespace zylviewer::test {

/// Processes events until Cond holds; false when TimeoutMs passed first.
inline bool PumpUntil(const std::function<bool()>& Cond, int TimeoutMs = 15000) {
  QElapsedTimer t;
  t.start();
  while (!Cond()) {
    if (t.elapsed() > TimeoutMs) return false;
    zyl::Application->ProcessMessages();
    QThread::msleep(5);
  }
  return true;
}

/// Processes events for Ms milliseconds.
inline void Pump(int Ms) {
  QElapsedTimer t;
  t.start();
  PumpUntil([&] { return t.elapsed() >= Ms; }, Ms + 1000);
}

/// Shows Window at (40, 40) in Width by Height and waits until it is on the
/// screen with its map view larger than MinViewWidth by MinViewHeight.
inline bool ShowWindow(TViewerWindow& Window, int Width, int Height, int32_t MinViewWidth,
                       int32_t MinViewHeight) {
  Window.setGeometry(40, 40, Width, Height);
  Window.show();
  const zyl::TGeoMap& view = *Window.Atlas().CurrentMap();
  const bool shown = PumpUntil([&] {
    return Window.windowHandle() != nullptr && Window.windowHandle()->isExposed() &&
           view.Width() > MinViewWidth && view.Height() > MinViewHeight;
  });
  Pump(200);
  return shown;
}

/// Latitude and longitude (northern, eastern) read back from the status
/// bar's position text.
inline bool ReadPosition(const QString& Text, double& Lat, double& Lon) {
  static const QRegularExpression pattern(QStringLiteral("^([0-9.]+)° N  ([0-9.]+)° E   UTM "));
  const QRegularExpressionMatch m = pattern.match(Text);
  if (!m.hasMatch()) return false;
  Lat = m.captured(1).toDouble();
  Lon = m.captured(2).toDouble();
  return true;
}

}  // namespace zylviewer::test
