// What the window tests on the xcb platform share: the properties of a window as the X server
// holds them (the hints the window gave, the window manager's verdict), and input sent through the
// X server itself (XTest), so that the window manager and the toolkit's xcb platform see it as they
// see a user's.
#pragma once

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

// Alt held, the button pressed at `from`, dragged in steps by `by`, released: the window manager's
// move (left button) or resize (right button).
inline void AltDrag(std::uint8_t button, QPoint from, QPoint by) {
  MoveTo(from);
  Key(kAltL, true);
  Button(button, true);
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps; ++step) MoveTo(from + by * step / kSteps);
  Button(button, false);
  Key(kAltL, false);
}

}  // namespace x11
