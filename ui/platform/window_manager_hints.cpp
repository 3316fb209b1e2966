/*
 * Writes X11 window properties that window managers read: the Motif hints for functions and
 * decorations, the _NET_WM_STATE list and the two caption properties. Each public function picks
 * the values and hands them to a helper, which asks NativeWindow for the connection and window id
 * and stops there if it gets none. Atoms are looked up by name on each call, which costs a round
 * trip to the server. The helpers flush at the end, because xcb otherwise keeps requests in its
 * own buffer.
 */
#include "ui/platform/window_manager_hints.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// The Motif window manager hints, as every common X11 window manager reads them.
struct MotifWmHints {
  // Says which of the following fields count; a field whose bit is missing here is ignored. The
  // struct goes to the server as it lies in memory, so the order and the 32-bit width of its
  // members must stay.
  std::uint32_t flags;
  std::uint32_t functions;
  std::uint32_t decorations;
  std::int32_t inputMode;
  std::uint32_t status;
};
constexpr std::uint32_t kHintsFunctions = 1 << 0;
constexpr std::uint32_t kHintsDecorations = 1 << 1;
constexpr std::uint32_t kFunctionMove = 1 << 2;
constexpr std::uint32_t kFunctionClose = 1 << 5;
constexpr std::uint32_t kDecorationBorder = 1 << 1;
constexpr std::uint32_t kDecorationTitle = 1 << 3;
constexpr std::uint32_t kDecorationMenu = 1 << 4;

// xcb replies come from malloc, so they must be released with free and not delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

// The X connection and window of a top-level widget, when it lives on an X11 display.
struct X11Window {
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = XCB_WINDOW_NONE;
  explicit operator bool() const { return connection != nullptr; }
};

// Gives an empty X11Window off X11 and for a child widget. winId() creates the native window if
// there is none yet, so properties can be set before the first show.
X11Window NativeWindow(QWidget* widget) {
  const auto* x11 =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection() || !widget->isWindow()) return {};
  return {x11->connection(), static_cast<xcb_window_t>(widget->winId())};
}

// The 0 asks the server to create an unknown atom, so XCB_ATOM_NONE here means that the request
// failed.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void SetMotifHints(QWidget* widget, std::uint32_t functions, std::uint32_t decorations) {
  const X11Window x11 = NativeWindow(widget);
  if (!x11) return;
  const xcb_atom_t hintsAtom = Atom(x11.connection, "_MOTIF_WM_HINTS");
  if (hintsAtom == XCB_ATOM_NONE) return;
  // Both flags are set, so a decorations value of 0 means no decorations rather than no opinion.
  const MotifWmHints hints{kHintsFunctions | kHintsDecorations, functions, decorations, 0, 0};
  // The length counts 32-bit items, not bytes: 20 / 4 = 5.
  xcb_change_property(x11.connection, XCB_PROP_MODE_REPLACE, x11.window, hintsAtom, hintsAtom, 32,
                      sizeof hints / sizeof(std::uint32_t), &hints);
  xcb_flush(x11.connection);
}

// Adds states to _NET_WM_STATE, keeping those the toolkit has put there.
void AddNetWmStates(QWidget* widget, std::initializer_list<const char*> names) {
  const X11Window x11 = NativeWindow(widget);
  if (!x11) return;
  const xcb_atom_t stateAtom = Atom(x11.connection, "_NET_WM_STATE");
  std::vector<xcb_atom_t> states;
  const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      x11.connection,
      xcb_get_property(x11.connection, 0, x11.window, stateAtom, XCB_ATOM_ATOM, 0, 1024), nullptr));
  if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* existing = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value's length is in bytes and an atom takes 4, so 12 bytes are 3 states.
    states.assign(existing, existing + xcb_get_property_value_length(reply.get()) / 4);
  }
  for (const char* name : names) {
    const xcb_atom_t state = Atom(x11.connection, name);
    if (state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) == states.end()) {
      states.push_back(state);
    }
  }
  // Replaces the whole list, which is why the existing states were read first. Writing it directly
  // suits a window not yet mapped; for a mapped one the window manager expects a client message
  // instead.
  xcb_change_property(x11.connection, XCB_PROP_MODE_REPLACE, x11.window, stateAtom, XCB_ATOM_ATOM,
                      32, static_cast<std::uint32_t>(states.size()), states.data());
  xcb_flush(x11.connection);
}

// Stores a property of length zero, which exists and is empty, unlike a deleted one.
void SetEmptyText(QWidget* widget, const char* property, const char* type) {
  const X11Window x11 = NativeWindow(widget);
  if (!x11) return;
  const xcb_atom_t propertyAtom = Atom(x11.connection, property);
  const xcb_atom_t typeAtom = Atom(x11.connection, type);
  if (propertyAtom == XCB_ATOM_NONE || typeAtom == XCB_ATOM_NONE) return;
  xcb_change_property(x11.connection, XCB_PROP_MODE_REPLACE, x11.window, propertyAtom, typeAtom, 8,
                      0, nullptr);
  xcb_flush(x11.connection);
}

}  // namespace

// Hints only ask the window manager a favour: a window whose hints could not be given still
// works, so nothing of this ever fails the caller.

void HintFixedInPlace(QWidget* window) noexcept {
  try {
    SetMotifHints(window, kFunctionClose, 0);
  } catch (...) {
  }
}

void HintNoTaskbarEntry(QWidget* window) noexcept {
  try {
    AddNetWmStates(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
  } catch (...) {
  }
}

void HintMessageBox(QWidget* window) noexcept {
  try {
    // The functions come to 4 + 32 = 36 and the decorations to 2 + 8 + 16 = 26; resize, minimise
    // and maximise are left out of both.
    SetMotifHints(window, kFunctionMove | kFunctionClose,
                  kDecorationBorder | kDecorationTitle | kDecorationMenu);
  } catch (...) {
  }
}

void HintEmptyCaption(QWidget* window) noexcept {
  try {
    // Both names are emptied, since a window manager may fall back to WM_NAME when it does not use
    // _NET_WM_NAME.
    SetEmptyText(window, "_NET_WM_NAME", "UTF8_STRING");
    SetEmptyText(window, "WM_NAME", "STRING");
  } catch (...) {
  }
}
