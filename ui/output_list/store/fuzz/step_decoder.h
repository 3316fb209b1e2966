// The store fuzzer's input read as the steps a user takes: which step, where, and what text,
// line or run it brings. Only decoding: what a step does to the document is the runner's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/output_list/store/fuzz/store_steps.h"

namespace engine {
class SeriesRun;
}

namespace output_list {

// The input, read a byte at a time; past its end every byte reads 0.
class StepDecoder {
 public:
  StepDecoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t Number(int bytes);

  StoreStep Step() { return static_cast<StoreStep>(Byte() % kStoreStepKinds); }
  // Whether memory runs out during the step, and after how many of its allocations.
  bool FailsAllocation(long& allowed);

  // A position as the input spells it: in bytes or in UTF-16 units, from the start, from the
  // end, in proportion, or at a line's start.
  struct Position {
    bool inUnits = false;
    int from = 0;  // 0 start, 1 end, 2 proportion, 3 line start
    std::uint32_t number = 0;
  };
  Position NextPosition();

  // A few characters; when `mayBeLong`, sometimes many repeats of them, at most `room` bytes.
  std::string NewText(bool mayBeLong, std::size_t room);
  std::string NewLine();
  std::shared_ptr<const engine::SeriesRun> NewRun();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace output_list
