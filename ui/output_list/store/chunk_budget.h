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

// What the text holds alive at once, shared by the store, its history and its slices: the bytes
// of stored text, and the memory of the pieces and tree nodes that describe the text. The first
// kFreeStructureBytes of the latter come free, so that the capacity still means bytes of text for
// any text of a sensible number of pieces; beyond them they count as text does.
inline constexpr std::uint64_t kFreeStructureBytes = std::uint64_t{64} << 20;

struct Budget {
  std::uint64_t capacity = UINT64_MAX;
  std::uint64_t used = 0;       // bytes of stored text
  std::uint64_t structure = 0;  // bytes of pieces and nodes

  std::uint64_t StructureCounted() const {
    return structure > kFreeStructureBytes ? structure - kFreeStructureBytes : 0;
  }
  std::uint64_t Held() const { return used + structure; }
  std::uint64_t Remaining() const {
    const std::uint64_t counted = used + StructureCounted();
    return capacity > counted ? capacity - counted : 0;
  }
  void Charge(std::uint64_t bytes) {
    if (bytes > Remaining()) throw engine::EOutOfMemory();
    used += bytes;
  }
  void Refund(std::uint64_t bytes) noexcept { used -= bytes; }
  void ChargeStructure(std::uint64_t bytes) {
    const std::uint64_t counted = StructureCounted();
    structure += bytes;
    if (StructureCounted() > counted && used + StructureCounted() > capacity) {
      structure -= bytes;
      throw engine::EOutOfMemory();
    }
  }
  void RefundStructure(std::uint64_t bytes) noexcept { structure -= bytes; }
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
