#include "ui/platform/other_window_input.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

OtherWindowInput::OtherWindowInput(QWidget* window, std::function<void()> turned)
    : window_(window), turned_(std::move(turned)) {
  QCoreApplication::instance()->installEventFilter(this);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

OtherWindowInput::~OtherWindowInput() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeNativeEventFilter(this);
    application->removeEventFilter(this);
  }
}

bool OtherWindowInput::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !window_) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  xcb_window_t target = XCB_WINDOW_NONE;
  switch (event->response_type & ~0x80) {
    case XCB_BUTTON_PRESS:
      target = reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
      break;
    case XCB_FOCUS_IN: {
      const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
      // Focus that only moves inside a window, or comes back from a grab, is no turn.
      if (focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->mode != XCB_NOTIFY_MODE_NORMAL) {
        return false;
      }
      target = focus->event;
      break;
    }
    default:
      return false;
  }
  const QWindow* own = window_->windowHandle();
  if (own && target != static_cast<xcb_window_t>(own->winId())) Turned();
  return false;
}

bool OtherWindowInput::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && watched == window_ && window_->isMinimized()) {
    Turned();
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::WindowActivate:
      break;
    default:
      return false;
  }
  const auto* widget = qobject_cast<const QWidget*>(watched);
  if (widget && window_ && widget->window() != window_) Turned();
  return false;
}

// Queued once for however many events come at a time, so that the answer runs outside the
// toolkit's handling of them.
void OtherWindowInput::Turned() noexcept {
  if (queued_) return;
  try {
    QMetaObject::invokeMethod(
        this,
        [this] {
          queued_ = false;
          if (window_ && turned_) turned_();
        },
        Qt::QueuedConnection);
    queued_ = true;
  } catch (...) {
    // Without the memory to queue it, the window stays where it is until the next turn.
  }
}
