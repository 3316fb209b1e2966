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

  // Where the file is a pipe, asks for a larger one: a reader then wakes less often, which
  // makes most of a pipe's throughput. The pipe stays as it is where the system refuses.
  void WidenPipe();

  // Writes all `size` bytes, or raises WriteError or ReaderGone.
  void Write(const char* bytes, std::size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }

 private:
  int descriptor_;
};

}  // namespace cli
