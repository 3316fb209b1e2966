// Making chunks of stored text against the capacity budget, all or nothing.
#include "ui/output_list/store/chunk_budget.h"

#include <new>

namespace output_list {

std::shared_ptr<const Chunk> MakeChunk(const std::shared_ptr<Budget>& budget,
                                       std::string_view bytes) {
  // Made while still empty: if the charge throws, the destructor refunds a size of 0.
  auto chunk = std::make_shared<Chunk>(budget);
  budget->Charge(bytes.size());
  try {
    chunk->bytes.assign(bytes);
  } catch (...) {
    // A failed assign leaves the string empty, so the destructor gives nothing back and the charge
    // is undone here.
    budget->Refund(bytes.size());
    throw;
  }
  return chunk;
}

std::shared_ptr<const Chunk> TryMakeChunk(const std::shared_ptr<Budget>& budget,
                                          std::string_view bytes) {
  try {
    return MakeChunk(budget, bytes);
  } catch (const std::bad_alloc&) {
  } catch (const engine::EOutOfMemory&) {
  }
  // Either failure has left the budget's used bytes as they were.
  return nullptr;
}

}  // namespace output_list
