// What the window tests on the xcb platform share: the properties of a window as the X server
// holds them (the hints the window gave, the window manager's verdict), and input sent through the
// X server itself (XTest), so that the window manager and the toolkit's xcb platform see it as they
// see a user's.
#pragma once

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace x11 {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class Type>
using Reply = std::unique_ptr<Type, FreeReply>;

inline xcb_connection_t* Connection() {
  const auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return native ? native->connection() : nullptr;
}

inline xcb_window_t Root() {
  return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

inline xcb_window_t WindowOf(QWidget* widget) {
  return static_cast<xcb_window_t>(widget->window()->winId());
}

inline xcb_atom_t Atom(const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      Connection(), xcb_intern_atom(Connection(), 0, std::strlen(name), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

inline QByteArray AtomName(xcb_atom_t atom) {
  const Reply<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(Connection(), xcb_get_atom_name(Connection(), atom), nullptr));
  if (!reply) return {};
  return QByteArray(xcb_get_atom_name_name(reply.get()),
                    xcb_get_atom_name_name_length(reply.get()));
}

// The 32-bit values of a property; empty when the window has none.
inline std::vector<std::uint32_t> Values(xcb_window_t window, const char* property) {
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      Connection(),
      xcb_get_property(Connection(), 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
      nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The names in an atom-list property such as _NET_WM_STATE or _NET_WM_ALLOWED_ACTIONS.
inline QList<QByteArray> AtomNames(xcb_window_t window, const char* property) {
  QList<QByteArray> names;
  for (const std::uint32_t atom : Values(window, property)) names << AtomName(atom);
  return names;
}

// Where the window's client area is on the screen and how large, as the X server has it.
inline QRect Geometry(xcb_window_t window) {
  const Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), window), nullptr));
  const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
      Connection(), xcb_translate_coordinates(Connection(), window, Root(), 0, 0), nullptr));
  if (!geometry || !origin) return {};
  return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

// Waits until the X server has handled every request sent before.
inline void Sync() {
  xcb_flush(Connection());
  free(xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
}

// The key code that produces `keysym` without a shift level, or 0.
inline xcb_keycode_t KeyCode(xcb_keysym_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(Connection());
  const int count = setup->max_keycode - setup->min_keycode + 1;
  const Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
      Connection(), xcb_get_keyboard_mapping(Connection(), setup->min_keycode, count), nullptr));
  if (!mapping) return 0;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  for (int index = 0; index < count; ++index) {
    if (keysyms[index * mapping->keysyms_per_keycode] == keysym) {
      return static_cast<xcb_keycode_t>(setup->min_keycode + index);
    }
  }
  return 0;
}

constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kKeypadEnter = 0xff8d;

inline void Key(xcb_keysym_t keysym, bool press) {
  xcb_test_fake_input(Connection(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, KeyCode(keysym),
                      XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  Sync();
}

inline void KeyClick(xcb_keysym_t keysym) {
  Key(keysym, true);
  Key(keysym, false);
}

inline void MoveTo(QPoint global) {
  xcb_test_fake_input(Connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Root(),
                      static_cast<std::int16_t>(global.x()), static_cast<std::int16_t>(global.y()),
                      0);
  Sync();
}

// Button 1 is the left, 2 the middle and 3 the right mouse button.
inline void Button(std::uint8_t button, bool press) {
  xcb_test_fake_input(Connection(), press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button,
                      XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  Sync();
}

// Whether a client, the window manager during its move or resize, holds the pointer now: a
// grab of our own is then refused.
inline bool PointerGrabbed() {
  const Reply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(
      Connection(),
      xcb_grab_pointer(Connection(), 0, Root(), XCB_EVENT_MASK_NO_EVENT, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
      nullptr));
  if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
    xcb_ungrab_pointer(Connection(), XCB_CURRENT_TIME);
    Sync();
    return false;
  }
  return reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// Waits until the window manager has handled every event the X server sent it so far: asked for
// the frame extents of a window it does not manage, it answers in the order of its events, by
// setting them on that window. False when it did not answer within `timeoutMs`.
inline bool WindowManagerSync(int timeoutMs = 10000) {
  Sync();
  // A connection of its own, whose events the toolkit does not take.
  xcb_connection_t* own = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(own)) {
    xcb_disconnect(own);
    return false;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
  const xcb_window_t asker = xcb_generate_id(own);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(own, XCB_COPY_FROM_PARENT, asker, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                    &events);
  const auto atom = [own](const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(own, xcb_intern_atom(own, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  };
  const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = asker;
  request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(own, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(own);
  bool answered = false;
  for (int waited = 0; !answered && waited < timeoutMs; ++waited) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(own)) {
      if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
          reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == extents) {
        answered = true;
      }
      std::free(event);
    }
    if (!answered) ::usleep(1000);
  }
  xcb_destroy_window(own, asker);
  xcb_disconnect(own);
  return answered;
}

// Alt held, the button pressed at `from`, dragged in steps by `by`, released: the window manager's
// move (left button) or resize (right button). Each step waits until the window manager has
// handled it, as a hand is slower than it: the press until its grab holds the pointer, each
// motion until it has seen it. False when the window manager did not follow.
[[nodiscard]] inline bool AltDrag(std::uint8_t button, QPoint from, QPoint by) {
  bool followed = WindowManagerSync();
  MoveTo(from);
  Key(kAltL, true);
  Button(button, true);
  followed = followed && PointerGrabbed() && WindowManagerSync();
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps; ++step) {
    MoveTo(from + by * step / kSteps);
    followed = followed && WindowManagerSync();
  }
  Button(button, false);
  Key(kAltL, false);
  return followed && WindowManagerSync();
}

}  // namespace x11
