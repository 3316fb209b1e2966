#include "ui/platform/display_platform.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kPlatformVariable = "QT_QPA_PLATFORM";
// What the toolkit takes when nothing is chosen and the session is not a Wayland one.
constexpr std::string_view kDefaultPlatform = "xcb";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool IsWaylandSession() {
  return !Environment("WAYLAND_DISPLAY").empty() || Environment("XDG_SESSION_TYPE") == "wayland";
}

// The platforms of a list such as "xcb;wayland", each without its options ("xcb:option").
std::vector<std::string> PlatformNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const auto end = list.find(';');
    std::string_view entry = list.substr(0, end);
    entry = entry.substr(0, entry.find(':'));
    if (!entry.empty()) names.emplace_back(entry);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return names;
}

enum class Outcome { Opens, Unset, Fails };

Outcome OpensXDisplay() {
  if (Environment("DISPLAY").empty()) return Outcome::Unset;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool opens = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return opens ? Outcome::Opens : Outcome::Fails;
}

// As the Wayland client library finds the compositor: an inherited socket, or the socket named by
// WAYLAND_DISPLAY ("wayland-0" when unset) in XDG_RUNTIME_DIR unless the name is a path.
Outcome OpensWaylandDisplay() {
  if (!Environment("WAYLAND_SOCKET").empty()) return Outcome::Opens;
  const std::string name = Environment("WAYLAND_DISPLAY");
  std::string path = name.empty() ? "wayland-0" : name;
  if (path.front() != '/') {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) return name.empty() ? Outcome::Unset : Outcome::Fails;
    path = runtime + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return Outcome::Fails;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return Outcome::Fails;
  const bool opens =
      ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  if (opens) return Outcome::Opens;
  return name.empty() ? Outcome::Unset : Outcome::Fails;
}

bool IsWaylandPlatform(const std::string& name) {
  return name.rfind("wayland", 0) == 0;
}

}  // namespace

void ChooseDisplayPlatform() {
  if (!Environment(kPlatformVariable).empty() || !IsWaylandSession()) return;
  // Without an X server the toolkit would first fail on X, aloud; Wayland is then the only one.
  ::setenv(kPlatformVariable, OpensXDisplay() == Outcome::Opens ? "xcb;wayland" : "wayland", 1);
}

std::string DisplayProblem() {
  const std::string chosen = Environment(kPlatformVariable);
  std::vector<std::string> missing;  // the variables that would let a platform of the list open
  std::vector<std::string> failures;
  const auto addMissing = [&](const std::string& variable) {
    for (const auto& known : missing) {
      if (known == variable) return;
    }
    missing.push_back(variable);
  };
  for (const std::string& platform :
       PlatformNames(chosen.empty() ? kDefaultPlatform : std::string_view(chosen))) {
    if (platform == "xcb") {
      switch (OpensXDisplay()) {
        case Outcome::Opens:
          return {};
        case Outcome::Unset:
          addMissing("DISPLAY");
          break;
        case Outcome::Fails:
          failures.push_back("the X display " + Environment("DISPLAY") + " cannot be opened");
          break;
      }
    } else if (IsWaylandPlatform(platform)) {
      switch (OpensWaylandDisplay()) {
        case Outcome::Opens:
          return {};
        case Outcome::Unset:
          addMissing("WAYLAND_DISPLAY");
          break;
        case Outcome::Fails:
          failures.push_back("the Wayland display " + Environment("WAYLAND_DISPLAY") +
                             " cannot be opened");
          break;
      }
    } else {
      return {};  // a platform that needs no display, or one only the toolkit can judge
    }
  }
  // Where nothing was chosen, a Wayland session's display would serve as well as an X one.
  if (chosen.empty() && missing.size() == 1 && missing.front() == "DISPLAY") {
    addMissing("WAYLAND_DISPLAY");
  }
  std::string problem = "cannot open a display";
  std::string separator = ": ";
  for (const std::string& failure : failures) {
    problem += separator + failure;
    separator = "; ";
  }
  if (!missing.empty()) {
    problem += separator + "set " + missing.front();
    for (std::size_t index = 1; index < missing.size(); ++index) problem += " or " + missing[index];
  }
  return problem;
}
