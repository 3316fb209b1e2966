// Writes that go on after a partial write or an interrupting signal, and report the rest.
#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cli {

WriteError::WriteError(int error)
    : std::runtime_error(std::string("write error: ") + std::strerror(error)) {}

void OutputFile::WidenPipe() {
  // The most an unprivileged process may ask for by default.
  constexpr int kPipeBytes = 1 << 20;
  struct stat status {};
  if (fstat(descriptor_, &status) == 0 && S_ISFIFO(status.st_mode)) {
    (void)fcntl(descriptor_, F_SETPIPE_SZ, kPipeBytes);
  }
}

void OutputFile::Write(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) throw ReaderGone();
      throw WriteError(errno);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace cli
