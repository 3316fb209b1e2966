#include "ui/platform/foreign_selection.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

namespace {

// As long as the toolkit waits for an owner's answer, each step of a transfer anew.
constexpr std::chrono::milliseconds kAnswerTimeout{5000};
// Each read of the property takes at most this many 32-bit units (256 KB), however large the text.
constexpr std::uint32_t kReadUnits = 1 << 16;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// Whether the connection still works. One that libxcb closed because it could not allocate is our
// failure to allocate, like any other.
bool Usable(xcb_connection_t* connection) {
  const int error = xcb_connection_has_error(connection);
  if (error == XCB_CONN_CLOSED_MEM_INSUFFICIENT) throw std::bad_alloc();
  return error == 0;
}

int EventType(const xcb_generic_event_t* event) {
  return event->response_type & 0x7f;
}

// One transfer: our connection, the window that asks and the property the owner writes into.
struct Transfer {
  xcb_connection_t* connection;
  xcb_window_t window;
  xcb_atom_t property;
  xcb_atom_t selection;
  xcb_timestamp_t time = XCB_CURRENT_TIME;

  // The next event that `matches`, within the answer's time; nothing after it or when the
  // connection fails. Other events of this connection concern nobody else and are dropped.
  template <class Match>
  ReplyPointer<xcb_generic_event_t> WaitFor(Match matches) const {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    xcb_flush(connection);
    for (;;) {
      while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
        ReplyPointer<xcb_generic_event_t> event(raw);
        if (matches(event.get())) return event;
      }
      if (!Usable(connection)) return nullptr;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
      poll(&ready, 1, static_cast<int>(left.count()));
    }
  }

  // A new value of our property, as the owner writes it.
  ReplyPointer<xcb_generic_event_t> WaitForNewValue() const {
    return WaitFor([this](const xcb_generic_event_t* event) {
      if (EventType(event) != XCB_PROPERTY_NOTIFY) return false;
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      return notify->window == window && notify->atom == property &&
             notify->state == XCB_PROPERTY_NEW_VALUE;
    });
  }

  // Appends the value of our property to `value` in bounded reads and gives its type; false when
  // there is none or the connection failed.
  bool AppendProperty(std::string& value, xcb_atom_t& type) const {
    std::uint32_t offset = 0;
    for (;;) {
      const xcb_get_property_cookie_t cookie = xcb_get_property(
          connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kReadUnits);
      xcb_generic_error_t* error = nullptr;
      ReplyPointer<xcb_get_property_reply_t> reply(
          xcb_get_property_reply(connection, cookie, &error));
      std::free(error);
      if (!reply) {
        Usable(connection);
        return false;
      }
      if (reply->type == XCB_NONE) return false;
      type = reply->type;
      const int length = xcb_get_property_value_length(reply.get());
      value.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                   static_cast<std::size_t>(length));
      if (reply->bytes_after == 0) return true;
      offset += static_cast<std::uint32_t>(length) / 4;
    }
  }

  void DeleteProperty() const {
    xcb_delete_property(connection, window, property);
    xcb_flush(connection);
  }

  // The selection converted to `target`, with the type the owner gave it; nothing when the owner
  // refuses, goes or stops answering. A large value comes in pieces (the INCR protocol): each is
  // taken by deleting the property, which asks the owner for the next, and an empty one ends it.
  std::optional<std::string> Convert(xcb_atom_t target, xcb_atom_t incr, xcb_atom_t& type) const {
    xcb_delete_property(connection, window, property);
    xcb_convert_selection(connection, window, selection, target, property, time);
    // The answer to this request, not a late one to a request that timed out before it.
    const auto notified = WaitFor([this, target](const xcb_generic_event_t* event) {
      if (EventType(event) != XCB_SELECTION_NOTIFY) return false;
      const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
      return notify->requestor == window && notify->selection == selection &&
             notify->target == target;
    });
    if (!notified ||
        reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property ==
            XCB_NONE) {
      return std::nullopt;
    }
    std::string value;
    if (!AppendProperty(value, type)) return std::nullopt;
    DeleteProperty();
    if (type != incr) return value;
    value.clear();
    value.shrink_to_fit();
    for (;;) {
      if (!WaitForNewValue()) return std::nullopt;
      const std::size_t before = value.size();
      xcb_atom_t pieceType = XCB_NONE;
      if (!AppendProperty(value, pieceType)) return std::nullopt;
      DeleteProperty();
      if (value.size() == before) return value;
      type = pieceType;
    }
  }
};

xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
  if (!reply) {
    Usable(connection);
    return XCB_NONE;
  }
  return reply->atom;
}

// A text of ISO 8859-1, the STRING target's, as UTF-8.
std::string Utf8OfLatin1(const std::string& latin1) {
  std::string text;
  std::size_t high = 0;
  for (const char byte : latin1) high += static_cast<unsigned char>(byte) >> 7;
  text.reserve(latin1.size() + high);
  for (const char byte : latin1) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      text += byte;
    } else {
      text += static_cast<char>(0xc0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3f));
    }
  }
  return text;
}

// Reads the text of `selectionName` on a connection of our own; std::nullopt when no X server
// answers there.
std::optional<std::string> ReadSelection(const char* selectionName) {
  int screenNumber = 0;
  std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, &screenNumber));
  if (!Usable(connection.get())) return std::nullopt;
  xcb_connection_t* c = connection.get();
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int skipped = 0; skipped < screenNumber && screens.rem > 0; ++skipped) {
    xcb_screen_next(&screens);
  }
  if (screens.rem == 0) return std::nullopt;

  Transfer transfer{c, xcb_generate_id(c), Intern(c, "SERIESGEN_SELECTION"),
                    Intern(c, selectionName)};
  const xcb_atom_t incr = Intern(c, "INCR");
  const xcb_atom_t targets = Intern(c, "TARGETS");
  const xcb_atom_t utf8String = Intern(c, "UTF8_STRING");
  const xcb_atom_t plainUtf8 = Intern(c, "text/plain;charset=utf-8");
  const xcb_atom_t text = Intern(c, "TEXT");
  if (!Usable(c) || transfer.property == XCB_NONE || transfer.selection == XCB_NONE) {
    return std::nullopt;
  }

  const xcb_get_selection_owner_cookie_t ownerCookie =
      xcb_get_selection_owner(c, transfer.selection);
  ReplyPointer<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, ownerCookie, nullptr));
  if (!owner) {
    if (!Usable(c)) return std::nullopt;
    return std::string();
  }
  if (owner->owner == XCB_NONE) return std::string();

  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, transfer.window, screens.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  // The server's time now, from a change of our own property, stands for the paste's moment:
  // the owner checks it against when it took the selection, and the current owner is the one
  // the user sees.
  xcb_change_property(c, XCB_PROP_MODE_APPEND, transfer.window, transfer.property, XCB_ATOM_STRING,
                      8, 0, nullptr);
  const auto stamped = transfer.WaitForNewValue();
  if (!stamped) return std::string();
  transfer.time = reinterpret_cast<const xcb_property_notify_event_t*>(stamped.get())->time;

  // The owner's text targets in the order the toolkit prefers them; where it names none, the
  // two every owner of text serves.
  std::vector<xcb_atom_t> offered;
  xcb_atom_t type = XCB_NONE;
  if (const std::optional<std::string> atoms = transfer.Convert(targets, incr, type);
      atoms && type == XCB_ATOM_ATOM) {
    offered.resize(atoms->size() / sizeof(xcb_atom_t));
    if (!offered.empty()) {
      std::memcpy(offered.data(), atoms->data(), offered.size() * sizeof(xcb_atom_t));
    }
  } else {
    offered = {utf8String, XCB_ATOM_STRING};
  }
  for (const xcb_atom_t target : {utf8String, plainUtf8, xcb_atom_t{XCB_ATOM_STRING}, text}) {
    if (target == XCB_NONE) continue;
    bool isOffered = false;
    for (const xcb_atom_t atom : offered) isOffered = isOffered || atom == target;
    if (!isOffered) continue;
    std::optional<std::string> value = transfer.Convert(target, incr, type);
    if (!value) continue;
    if (type == XCB_ATOM_STRING) return Utf8OfLatin1(*value);
    return value;
  }
  return std::string();
}

}  // namespace

std::optional<std::string> ForeignSelectionText(QClipboard::Mode mode) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  switch (mode) {
    case QClipboard::Clipboard:
      if (clipboard->ownsClipboard()) return std::nullopt;
      return ReadSelection("CLIPBOARD");
    case QClipboard::Selection:
      if (clipboard->ownsSelection()) return std::nullopt;
      return ReadSelection("PRIMARY");
    default:
      return std::nullopt;
  }
}
