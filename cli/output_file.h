// Standard output as the program writes it: every byte through write(2), every failure reported.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// A write that failed: the message is "write error: " and the system's reason.
class WriteError : public std::runtime_error {
 public:
  explicit WriteError(int error);
};

// The reader closed its end of the pipe: there is no one left to write for.
class ReaderGone : public std::exception {};

class OutputFile {
 public:
  explicit OutputFile(int descriptor) : descriptor_(descriptor) {}

  // Hang-up, interrupt, quit and termination end the program as they would, but after the
  // line being written; a file that would grow past its limit fails to write instead.
  static void EndSignalsAfterWholeLines();

  // Where the file is a pipe, asks for a larger one: a reader then wakes less often, which
  // makes most of a pipe's throughput. The pipe stays as it is where the system refuses.
  void WidenPipe();

  // The capacity of the pipe the output is, or 0 where it is no pipe.
  std::size_t PipeBytes() const { return pipeBytes_; }

  // As Write, but into a pipe hands the pages of `bytes` to it rather than copying them: they
  // must stay unchanged until PipeBytes() more bytes have been handed or written after them.
  void Hand(const char* bytes, std::size_t size);

  // Writes all `size` bytes, whole lines, or raises WriteError or ReaderGone. A regular file is
  // cut back to its last whole line before the error is raised.
  void Write(const char* bytes, std::size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }

 private:
  void CutToWholeLines();
  void Count(const char* bytes, std::size_t count);
  std::size_t RestOfLine(const char* bytes, std::size_t size) const;
  [[noreturn]] void Failed(int error);

  int descriptor_;
  // Bytes written since the last line break written.
  std::size_t partialLine_ = 0;
  std::size_t pipeBytes_ = 0;
};

}  // namespace cli
