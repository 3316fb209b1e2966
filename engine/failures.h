// The failures the engine raises: exceptions carrying the message the user is shown.
#pragma once

#include <exception>
#include <new>
#include <utility>

#include "engine/text.h"

namespace engine {

// Root of every failure of the system; holds the message text.
class Exception : public std::exception {
 public:
  explicit Exception(Text message) : message_(std::move(message)) {}
  const Text& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  Text message_;
};

// A text that is not a valid integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Base of the failures that stand for a fault of the processor.
class EExternal : public Exception {
 public:
  using Exception::Exception;
};

class EIntError : public EExternal {
 public:
  using EExternal::EExternal;
};

class EDivByZero : public EIntError {
 public:
  EDivByZero() : EIntError("Division by zero") {}
};

class EIntOverflow : public EIntError {
 public:
  EIntOverflow() : EIntError("Integer overflow") {}
};

class EHeapException : public Exception {
 public:
  using Exception::Exception;
};

// Memory for a new text could not be obtained. The message fits the short-string buffer, so
// raising it never allocates a text of its own.
class EOutOfMemory : public EHeapException {
 public:
  EOutOfMemory() : EHeapException("Out of memory") {}
};

// Runs an operation that builds texts, so that running out of memory reaches the caller as
// EOutOfMemory rather than as the library's std::bad_alloc. Used once, around the whole of each
// operation the engine offers (memorize, cell selection, series output, the conversion of a
// text); the steps inside them leave std::bad_alloc to it. The windows map what escapes their own
// code in one place as well, the application's error box.
template <class Operation>
decltype(auto) ReportingOutOfMemory(Operation&& operation) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

}  // namespace engine
