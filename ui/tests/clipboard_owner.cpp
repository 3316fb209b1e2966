// Another X client that owns the clipboard, as the tests of a paste from another program need one;
// plain xcb, so that nothing of the toolkit's own transfer stands on this side either:
//   clipboard_owner [OPTION...] FILE          offers the bytes of FILE
//   clipboard_owner [OPTION...] --repeat N    offers N bytes "a", made as they are sent, never held
// as UTF8_STRING, STRING and TEXT, a value larger than 256 KB in pieces (INCR), whose announced
// lower bound of the size is the size. Options, as owners differ: --unsized announces 0 as the
// bound, --string-only offers STRING alone, --refuse refuses every conversion. Prints "owned"
// once it owns the CLIPBOARD selection, and ends when another client takes it or after 300 s.
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kPiece = 256 << 10;

xcb_connection_t* connection = nullptr;

xcb_atom_t Intern(const char* name) {
  auto* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) std::exit(2);
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// What is offered: the file's bytes, or `repeated` bytes "a".
std::string fileBytes;
std::uint64_t repeated = 0;
bool generated = false;
bool unsized = false;
bool stringOnly = false;
bool refuse = false;

std::uint64_t Size() {
  return generated ? repeated : fileBytes.size();
}

std::string Piece(std::uint64_t offset, std::uint64_t length) {
  if (generated) return std::string(length, 'a');
  return fileBytes.substr(offset, length);
}

// A transfer in pieces to one requestor's property.
struct Incremental {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  std::uint64_t offset;
};
std::vector<Incremental> transfers;

void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&notify));
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    if (std::strcmp(argv[at], "--unsized") == 0) {
      unsized = true;
    } else if (std::strcmp(argv[at], "--string-only") == 0) {
      stringOnly = true;
    } else if (std::strcmp(argv[at], "--refuse") == 0) {
      refuse = true;
    } else if (std::strcmp(argv[at], "--repeat") == 0 && at + 1 < argc) {
      generated = true;
      repeated = std::strtoull(argv[++at], nullptr, 10);
    } else {
      break;
    }
  }
  if (!generated && at + 1 == argc) {
    std::ifstream file(argv[at], std::ios::binary);
    if (!file) return 2;
    fileBytes.assign(std::istreambuf_iterator<char>(file), {});
  } else if (!generated || at != argc) {
    std::fputs("usage: clipboard_owner [OPTION...] FILE | --repeat N\n", stderr);
    return 2;
  }
  connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return 2;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_atom_t clipboard = Intern("CLIPBOARD");
  const xcb_atom_t targets = Intern("TARGETS");
  const xcb_atom_t incr = Intern("INCR");
  const xcb_atom_t utf8String = Intern("UTF8_STRING");
  const xcb_atom_t text = Intern("TEXT");
  const xcb_atom_t stamp = Intern("CLIPBOARD_OWNER_STAMP");

  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  // The selection is taken at a time of the server's, from a change of our own property.
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, stamp, XCB_ATOM_STRING, 8, 0,
                      nullptr);
  xcb_flush(connection);
  xcb_timestamp_t time = XCB_CURRENT_TIME;
  while (time == XCB_CURRENT_TIME) {
    xcb_generic_event_t* event = xcb_wait_for_event(connection);
    if (!event) return 2;
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
      time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
    }
    std::free(event);
  }
  xcb_set_selection_owner(connection, window, clipboard, time);
  auto* owner = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, clipboard), nullptr);
  if (!owner || owner->owner != window) return 2;
  std::free(owner);
  std::puts("owned");
  std::fflush(stdout);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (std::chrono::steady_clock::now() < deadline) {
    xcb_generic_event_t* event = xcb_poll_for_event(connection);
    if (!event) {
      if (xcb_connection_has_error(connection)) return 2;
      pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
      poll(&ready, 1, 200);
      continue;
    }
    const int type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_CLEAR) return 0;
    if (type == XCB_SELECTION_REQUEST) {
      const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
      const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
      const bool served = stringOnly
                              ? request.target == XCB_ATOM_STRING
                              : request.target == utf8String || request.target == XCB_ATOM_STRING ||
                                    request.target == text;
      if (refuse) {
        Notify(request, XCB_NONE);
      } else if (request.target == targets) {
        const xcb_atom_t all[] = {targets, utf8String, XCB_ATOM_STRING, text};
        const xcb_atom_t stringAlone[] = {targets, XCB_ATOM_STRING};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                            XCB_ATOM_ATOM, 32, stringOnly ? 2 : 4, stringOnly ? stringAlone : all);
        Notify(request, property);
      } else if (served) {
        const xcb_atom_t valueType = request.target == text ? utf8String : request.target;
        if (Size() <= kPiece) {
          const std::string value = Piece(0, Size());
          xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                              valueType, 8, static_cast<std::uint32_t>(value.size()), value.data());
        } else {
          // The requestor deletes the property to ask for each next piece.
          const std::uint32_t requestorEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
          xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK,
                                       &requestorEvents);
          const auto lowerBound =
              static_cast<std::uint32_t>(unsized ? 0 : std::min<std::uint64_t>(Size(), 0x7fffffff));
          xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, incr,
                              32, 1, &lowerBound);
          transfers.push_back({request.requestor, property, valueType, 0});
        }
        Notify(request, property);
      } else {
        Notify(request, XCB_NONE);
      }
      xcb_flush(connection);
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
      if (notify->state == XCB_PROPERTY_DELETE) {
        for (auto at = transfers.begin(); at != transfers.end(); ++at) {
          if (at->requestor != notify->window || at->property != notify->atom) continue;
          const std::uint64_t length = std::min(kPiece, Size() - at->offset);
          const std::string value = Piece(at->offset, length);
          xcb_change_property(connection, XCB_PROP_MODE_REPLACE, at->requestor, at->property,
                              at->type, 8, static_cast<std::uint32_t>(value.size()), value.data());
          at->offset += length;
          // The empty piece, once written, ends the transfer.
          if (length == 0) transfers.erase(at);
          xcb_flush(connection);
          break;
        }
      }
    }
    std::free(event);
  }
  return 0;
}
