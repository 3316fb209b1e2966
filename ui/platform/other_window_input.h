// Watches for the user turning to another window of the program while one window (a modal box)
// is open: a mouse press in any other window, or the window manager activating one; and for the
// window itself going out of sight, minimised.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class OtherWindowInput : public QObject, public QAbstractNativeEventFilter {
 public:
  // `turned` runs from the event loop, after the event that showed it. On X11 the X server's
  // own events are read, as the toolkit hands windows a modal window blocks none of them.
  OtherWindowInput(QWidget* window, std::function<void()> turned);
  ~OtherWindowInput() override;

  OtherWindowInput(const OtherWindowInput&) = delete;
  OtherWindowInput& operator=(const OtherWindowInput&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Turned() noexcept;

  QPointer<QWidget> window_;
  std::function<void()> turned_;
  bool queued_ = false;
};
