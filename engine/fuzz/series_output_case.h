// How the series output fuzzer reads its input: the cells, whether they are memorized, the
// selected cell, the operator, step, count and start texts, and what the output list holds
// before. Shared by the fuzzer and the tests that replay its corpus.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/failures.h"
#include "engine/integer_text.h"
#include "engine/memory_fields.h"

namespace engine_fuzz {

// Counts above this are left out, so that each run stays small.
constexpr int kLargestCount = 64;

struct SeriesOutputCase {
  engine::MemoryFields fields;  // cells, operator, step, count and the output list before
  bool memorize = false;
  int selected = 0;   // 0: no cell selected
  std::string start;  // the start text, typed after the cell was selected
};

inline std::string NumberOrText(FuzzedDataProvider& input, std::int32_t smallest,
                                std::int32_t largest) {
  if (input.ConsumeBool()) return input.ConsumeRandomLengthString(12);
  return std::to_string(input.ConsumeIntegralInRange(smallest, largest));
}

// The case an input stands for; none where its count is larger than kLargestCount.
inline std::optional<SeriesOutputCase> DecodeSeriesOutputCase(const std::uint8_t* data,
                                                              std::size_t size) {
  FuzzedDataProvider input(data, size);
  SeriesOutputCase decoded;
  engine::MemoryFields& fields = decoded.fields;
  for (int cell = 1; cell <= engine::kCellCount; ++cell) {
    fields.Cell(cell) = input.ConsumeRandomLengthString(8);
  }
  decoded.memorize = input.ConsumeBool();
  decoded.selected = input.ConsumeIntegralInRange(0, engine::kCellCount);
  static constexpr const char* kOperators[] = {"+", "-", "*", "/"};
  fields.operatorText = input.ConsumeBool() ? kOperators[input.ConsumeIntegralInRange(0, 3)]
                                            : input.ConsumeRandomLengthString(3);
  fields.step = NumberOrText(input, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
  fields.count = NumberOrText(input, -3, kLargestCount);
  if (input.ConsumeBool()) fields.output = "typed";
  decoded.start = NumberOrText(input, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
  try {
    if (engine::TextToInteger(fields.count) > kLargestCount) return std::nullopt;
  } catch (const engine::EConvertError&) {
  }
  return decoded;
}

}  // namespace engine_fuzz
