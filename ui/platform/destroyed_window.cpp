#include "ui/platform/destroyed_window.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// A child of the window it watches: it goes with the window, and its filter with it.
class DestroyedWindowWatch : public QObject, public QAbstractNativeEventFilter {
 public:
  DestroyedWindowWatch(QWidget* window, std::string line)
      : QObject(window), window_(window), line_(std::move(line)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || !window_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    // The toolkit forgets a window it destroys before the X server reports it gone.
    if (destroyed->window != static_cast<xcb_window_t>(window_->internalWinId())) return false;
    std::fputs(line_.c_str(), stderr);
    std::fflush(stderr);
    // Nothing is saved and no window is left to close: the windows' teardown would only meet
    // the toolkit's errors about the window that is gone.
    std::_Exit(1);
  }

 private:
  QPointer<QWidget> window_;
  std::string line_;
};

}  // namespace

void EndWhenDestroyedFromOutside(QWidget* window, const std::string& title) {
  new DestroyedWindowWatch(window, title + ": the main window was destroyed by another program\n");
}
