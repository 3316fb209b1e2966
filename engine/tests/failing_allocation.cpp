// The replaced operator new: malloc, failing on request for the calling thread only (the
// toolkit's own threads allocate as they like), and counted.
#include "engine/tests/failing_allocation.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_allocation {
namespace {

// Allocations still allowed before the next one fails; negative while disarmed.
thread_local long allowedLeft = -1;
thread_local bool failOnce = false;
thread_local bool failed = false;
std::atomic<std::uint64_t> liveBytes{0};

}  // namespace

void FailAfter(long allowed, bool once) noexcept {
  allowedLeft = allowed;
  failOnce = once;
  failed = false;
}

void Stop() noexcept {
  allowedLeft = -1;
}

bool Failed() noexcept {
  return failed;
}

std::uint64_t LiveBytes() noexcept {
  return liveBytes.load(std::memory_order_relaxed);
}

}  // namespace failing_allocation

// The replacements allocate with malloc, so free is the matching release; once they are inlined,
// the compiler can no longer see that and takes free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  using namespace failing_allocation;
  if (allowedLeft == 0) {
    failed = true;
    if (failOnce) allowedLeft = -1;
    throw std::bad_alloc();
  }
  if (allowedLeft > 0) --allowedLeft;
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (!memory) throw std::bad_alloc();
  liveBytes.fetch_add(malloc_usable_size(memory), std::memory_order_relaxed);
  return memory;
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* memory) noexcept {
  if (!memory) return;
  failing_allocation::liveBytes.fetch_sub(malloc_usable_size(memory), std::memory_order_relaxed);
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  operator delete(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  operator delete(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  operator delete(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  operator delete(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  operator delete(memory);
}
#pragma GCC diagnostic pop
