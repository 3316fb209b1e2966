// Decoding the fuzzer's bytes into steps, texts and runs.
#include "ui/output_list/store/fuzz/step_decoder.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/series_operator.h"
#include "engine/series_run.h"

namespace output_list {
namespace {

using engine::Integer;

// Turns raw fuzzer bytes into numbers, positions, texts and series runs. Since reading past the
// end gives 0, any input decodes to something, and the order of the reads is the input format:
// changing it gives saved inputs another meaning. Texts are put together from whole entries of
// this table, one to four bytes long in UTF-8 and with a line break among them, so they are valid
// UTF-8 and exercise both byte and UTF-16 offsets.
constexpr std::array<std::string_view, 8> kCharacters = {"a", "\n", "é", "中", "😀", "b", " ", "7"};
constexpr std::array<engine::SeriesOperator, 4> kOperators = {
    engine::SeriesOperator::Add, engine::SeriesOperator::Subtract, engine::SeriesOperator::Multiply,
    engine::SeriesOperator::Divide};

}  // namespace

// The first byte read is the highest: 0x01 then 0x02 gives 258. Four bytes fill the result; with
// more, the earliest would be shifted out.
std::uint32_t StepDecoder::Number(int bytes) {
  std::uint32_t number = 0;
  for (int i = 0; i < bytes; ++i) number = number << 8 | Byte();
  return number;
}

bool StepDecoder::FailsAllocation(long& allowed) {
  const std::uint8_t shape = Byte();
  // One step in eight runs short of memory, most often early in the step.
  if (shape % 8 != 7) return false;
  // The upper five bits give the count: 0x17 allows 2 allocations, and this form reaches 29. 0xF7
  // and 0xFF read two more bytes instead, for up to 65535. `allowed` is left alone when the step
  // does not fail.
  allowed = shape >= 0xF0 ? static_cast<long>(Number(2)) : static_cast<long>(shape >> 3);
  return true;
}

StepDecoder::Position StepDecoder::NextPosition() {
  const std::uint8_t how = Byte();
  // Bit 0 picks the unit and the next two bits the origin, so 5 means UTF-16 units in proportion.
  // The braces fix the order of evaluation.
  return {(how & 1) != 0, (how >> 1) % 4, Number(2)};
}

std::string StepDecoder::NewText(bool mayBeLong, std::size_t room) {
  const std::uint8_t shape = Byte();
  std::string pattern;
  for (int i = 0, count = 1 + shape % 8; i < count; ++i) {
    pattern += kCharacters[Byte() % kCharacters.size()];
  }
  if (!mayBeLong || shape < 0x80) return pattern;
  // The pattern has at least one character, so the division is sound. Whole repeats keep
  // characters uncut: 6 bytes with room for 20 repeat at most 3 times, and a room smaller than the
  // pattern gives an empty text.
  const std::size_t repeats = std::min<std::size_t>(1 + Number(2) % 4096, room / pattern.size());
  std::string text;
  text.reserve(repeats * pattern.size());
  for (std::size_t i = 0; i < repeats; ++i) text += pattern;
  return text;
}

// Zero to eight characters, so the line may be empty, and it may contain breaks of its own.
std::string StepDecoder::NewLine() {
  std::string line;
  for (int i = 0, count = Byte() % 9; i < count; ++i) {
    line += kCharacters[Byte() % kCharacters.size()];
  }
  return line;
}

std::shared_ptr<const engine::SeriesRun> StepDecoder::NewRun() {
  std::vector<engine::Text> parts(2 + Byte() % 3);
  for (auto& part : parts) {
    for (int i = 0, count = Byte() % 4; i < count; ++i) {
      part += kCharacters[Byte() % kCharacters.size()];
    }
  }
  const engine::SeriesOperator op = kOperators[Byte() % kOperators.size()];
  const auto first = static_cast<Integer>(Number(4));
  const std::uint8_t stepShape = Byte();
  // Extends the sign of the low seven bits, giving -64 to 63: 0x7F becomes -1. With the top bit
  // set, four more bytes replace this value.
  auto step = static_cast<Integer>(static_cast<std::int8_t>(stepShape << 1) >> 1);
  if (stepShape & 0x80) step = static_cast<Integer>(Number(4));
  // A series output refuses these before it makes a run.
  if (op == engine::SeriesOperator::Divide && (step == 0 || step == -1)) step = 2;
  const std::uint8_t countShape = Byte();
  Integer count = 1 + countShape % 64;
  if (countShape >= 0xF0) count = 1 + static_cast<Integer>(Number(2) % 2048);
  return std::make_shared<const engine::SeriesRun>(std::move(parts), op, first, step, count);
}

}  // namespace output_list
