// The program the user starts: it checks that the address space leaves the windows room, then
// runs the windows' program (seriesgen.cpp) in its place. It loads nothing of the toolkit: under
// a small `ulimit -v` the system's loader fails on the toolkit's libraries before any code of the
// windows' program runs, and could only say so in its own words, with the status 127.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/platform/address_space.h"

namespace {

std::string ProgramName(const char* path) {
  const std::string invoked = path ? path : "";
  const auto slash = invoked.rfind('/');
  const std::string name = slash == std::string::npos ? invoked : invoked.substr(slash + 1);
  return name.empty() ? "seriesgen" : name;
}

// The windows' program, found from this program's own place (SERIESGEN_WINDOWS_PROGRAM is the
// path between the two, as the build and the installation lay them out).
std::string WindowsProgram() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  const std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + SERIESGEN_WINDOWS_PROGRAM;
}

}  // namespace

int main(int, char** argv) {
  const std::string programName = ProgramName(argv[0]);
  if (const std::string problem = AddressSpaceProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s: cannot start: %s\n", programName.c_str(), problem.c_str());
    return 1;
  }
  const std::string program = WindowsProgram();
  // The same name and arguments: the windows' program names itself after them.
  if (!program.empty()) execv(program.c_str(), argv);
  std::fprintf(stderr, "%s: cannot start: %s: %s\n", programName.c_str(),
               program.empty() ? "its own path is unknown" : program.c_str(), std::strerror(errno));
  return 1;
}
