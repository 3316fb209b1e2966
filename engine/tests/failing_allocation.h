// A replacement of the global operator new for test programs that make allocations fail where
// they strike: linked into a program (the `failing_allocation` target), it lets the program's
// own thread fail its allocations from a chosen one on, and counts the bytes alive on the heap.
#pragma once

#include <cstdint>

namespace failing_allocation {

// Every allocation of this thread after `allowed` more fails, until Stop; with `once`, only
// that one fails.
void FailAfter(long allowed, bool once = false) noexcept;
void Stop() noexcept;
// Whether an allocation of this thread failed since FailAfter.
bool Failed() noexcept;

// Bytes the program's threads allocated with operator new and have not given back.
std::uint64_t LiveBytes() noexcept;

// Memory running out after `allowed` more allocations while it lives.
class Shortage {
 public:
  explicit Shortage(long allowed) noexcept { FailAfter(allowed); }
  ~Shortage() { Stop(); }
  Shortage(const Shortage&) = delete;
  Shortage& operator=(const Shortage&) = delete;
};

}  // namespace failing_allocation
