// Writes that go on after a partial write or an interrupting signal, and report the rest.
#include "cli/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace cli {
namespace {

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Set while the writing thread writes a buffer of whole lines; a signal then waits for its end.
volatile std::sig_atomic_t writing = 0;
volatile std::sig_atomic_t pendingSignal = 0;

void EndBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
}

// The workers block every signal, so this runs on the writing thread, between two writes or in
// one, never inside a line half written.
void OnEndingSignal(int signal) {
  if (writing) {
    pendingSignal = signal;
  } else {
    EndBySignal(signal);
  }
}

}  // namespace

void OutputFile::EndSignalsAfterWholeLines() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kEndingSignals) {
    struct sigaction before {};
    // A signal ignored by whoever started the program stays ignored.
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

WriteError::WriteError(int error)
    : std::runtime_error(std::string("write error: ") + std::strerror(error)) {}

void OutputFile::WidenPipe() {
  // The most an unprivileged process may ask for by default.
  constexpr int kPipeBytes = 1 << 20;
  struct stat status {};
  if (fstat(descriptor_, &status) == 0 && S_ISFIFO(status.st_mode)) {
    (void)fcntl(descriptor_, F_SETPIPE_SZ, kPipeBytes);
    const int bytes = fcntl(descriptor_, F_GETPIPE_SZ);
    if (bytes > 0) pipeBytes_ = static_cast<std::size_t>(bytes);
  }
}

void OutputFile::Write(const char* bytes, std::size_t size) {
  writing = 1;
  while (size > 0) {
    if (pendingSignal) size = RestOfLine(bytes, size);
    const ssize_t written = ::write(descriptor_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      Failed(errno);
    }
    Count(bytes, static_cast<std::size_t>(written));
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  writing = 0;
  if (pendingSignal) EndBySignal(pendingSignal);
}

void OutputFile::Hand(const char* bytes, std::size_t size) {
  writing = 1;
  while (size > 0) {
    if (pendingSignal) size = RestOfLine(bytes, size);
    iovec piece{const_cast<char*>(bytes), size};
    const ssize_t handed = vmsplice(descriptor_, &piece, 1, 0);
    if (handed < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) Failed(errno);
      // Refused (a system without it, say): the rest is written as any file's.
      Write(bytes, size);
      return;
    }
    Count(bytes, static_cast<std::size_t>(handed));
    bytes += handed;
    size -= static_cast<std::size_t>(handed);
  }
  writing = 0;
  if (pendingSignal) EndBySignal(pendingSignal);
}

std::size_t OutputFile::RestOfLine(const char* bytes, std::size_t size) const {
  // The line begun is finished, and no other; but a reader that takes nothing more must not keep
  // the program from its end, so it is given half a second to make room.
  constexpr int kReaderMilliseconds = 500;
  if (partialLine_ == 0) EndBySignal(pendingSignal);
  pollfd room{descriptor_, POLLOUT, 0};
  if (poll(&room, 1, kReaderMilliseconds) <= 0) EndBySignal(pendingSignal);
  const void* lineBreak = std::memchr(bytes, '\n', size);
  return lineBreak ? static_cast<std::size_t>(static_cast<const char*>(lineBreak) - bytes) + 1
                   : size;
}

void OutputFile::Count(const char* bytes, std::size_t count) {
  const void* lastBreak = memrchr(bytes, '\n', count);
  partialLine_ =
      lastBreak ? static_cast<std::size_t>(bytes + count - static_cast<const char*>(lastBreak) - 1)
                : partialLine_ + count;
}

void OutputFile::Failed(int error) {
  writing = 0;
  if (error == EPIPE) throw ReaderGone();
  CutToWholeLines();
  throw WriteError(error);
}

void OutputFile::CutToWholeLines() {
  struct stat status {};
  if (partialLine_ == 0 || fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const off_t end = lseek(descriptor_, 0, SEEK_CUR);
  // Where the file cannot be cut, the write error still says the output is incomplete.
  if (end >= static_cast<off_t>(partialLine_) &&
      ftruncate(descriptor_, end - static_cast<off_t>(partialLine_)) == 0) {
    partialLine_ = 0;
  }
}

}  // namespace cli
