// Stored chunks of text and the budget of bytes they are charged to: the capacity that the store,
// its history and its slices share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/failures.h"

namespace output_list {

// New chunks are made of about this size; adjacent small pieces are merged up to it.
inline constexpr std::size_t kChunkBytes = 16 * 1024;

// The bytes of stored text alive at once, shared by the store, its history and its slices.
struct Budget {
  std::uint64_t capacity = UINT64_MAX;
  std::uint64_t used = 0;

  std::uint64_t Remaining() const { return capacity > used ? capacity - used : 0; }
  void Charge(std::uint64_t bytes) {
    if (bytes > Remaining()) throw engine::EOutOfMemory();
    used += bytes;
  }
  void Refund(std::uint64_t bytes) { used -= bytes; }
};

// Stored bytes, never changed once shared; the one exception is the store's open tail, which
// grows in place while the store alone holds it.
struct Chunk {
  std::string bytes;
  std::shared_ptr<Budget> budget;

  explicit Chunk(std::shared_ptr<Budget> owner) : budget(std::move(owner)) {}
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk() { budget->Refund(bytes.size()); }
};

// A part of a chunk that keeps much more of it alive than it uses, which an edit beside it copies
// so that the store holds at most a third more than its text's bytes.
inline bool Pins(std::size_t partBytes, const Chunk& chunk) {
  return 4 * partBytes < 3 * chunk.bytes.size();
}

// `bytes` as a new chunk charged to `budget`; raises EOutOfMemory when they do not fit.
std::shared_ptr<const Chunk> MakeChunk(const std::shared_ptr<Budget>& budget,
                                       std::string_view bytes);

// The same, or none when memory or the capacity do not allow it: for the compactions that may be
// skipped.
std::shared_ptr<const Chunk> TryMakeChunk(const std::shared_ptr<Budget>& budget,
                                          std::string_view bytes);

}  // namespace output_list
