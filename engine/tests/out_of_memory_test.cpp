// Real allocation failures inside the engine reach the caller as EOutOfMemory. This program
// replaces the global operator new so that a test can make allocations fail from a given one on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/failures.h"
#include "engine/integer_text.h"
#include "engine/memory_fields.h"
#include "engine/series_output.h"
#include "engine/series_run.h"

namespace {

// Allocations still allowed before every further one fails; negative while disarmed.
long allocationsLeft = -1;

}  // namespace

// The replacements allocate with malloc, so free is the matching release; once they are inlined
// into the tests, the compiler can no longer see that and takes free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (allocationsLeft == 0) throw std::bad_alloc();
  if (allocationsLeft > 0) --allocationsLeft;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
#pragma GCC diagnostic pop

namespace engine {
namespace {

// Runs `operation` with memory running out after `allowed` more allocations.
template <class Operation>
void WithMemoryRunningOut(long allowed, Operation operation) {
  allocationsLeft = allowed;
  try {
    operation();
  } catch (...) {
    allocationsLeft = -1;
    throw;
  }
  allocationsLeft = -1;
}

const std::string kLong(4096, 'w');

TEST(OutOfMemory, TheConversionMessageThatCannotBeBuilt) {
  EXPECT_THROW(WithMemoryRunningOut(0, [] { TextToInteger(kLong); }), EOutOfMemory);
}

TEST(OutOfMemory, MemorizeOfALongCell) {
  MemoryFields fields;
  fields.Cell(4) = kLong;
  TemplateRow row;
  EXPECT_THROW(WithMemoryRunningOut(0, [&] { row.Memorize(fields); }), EOutOfMemory);
}

// Fields that hold still: the series is handed over as one run, which the interface's own
// AppendRun turns into lines one by one.
class HeldFields : public MemoryFields {
 public:
  bool HoldsStillDuringOutput() const override { return true; }
};

template <class Fields>
class SeriesOutputRunningOutOfMemory : public testing::Test {};

using FieldKinds = testing::Types<MemoryFields, HeldFields>;
TYPED_TEST_SUITE(SeriesOutputRunningOutOfMemory, FieldKinds);

// Wherever memory runs out, from the first allocation to well into the lines, the output either
// completes or fails as EOutOfMemory keeping the whole lines appended before it, in order; some
// of those failures come after lines were appended.
TYPED_TEST(SeriesOutputRunningOutOfMemory, KeepsTheWholeLinesAppendedBeforeIt) {
  const std::string lineBreak = "\r\n";
  const std::string count = "1000";
  int failuresWithLinesKept = 0;
  for (long allowed = 0; allowed < 40; ++allowed) {
    TypeParam fields;
    fields.Cell(1) = kLong;
    TemplateRow row;
    row.Memorize(fields);
    row.SelectCell(2, fields);
    fields.start = "0";
    fields.operatorText = "+";
    fields.step = "1";
    fields.count = count;
    // Room for a few lines: the output's own growth then runs out of memory part way.
    fields.output.reserve(3 * (kLong.size() + 16));
    bool failed = false;
    try {
      WithMemoryRunningOut(allowed, [&] { OutputSeries(row, fields); });
    } catch (const EOutOfMemory& error) {
      EXPECT_EQ(error.Message(), "Out of memory");
      failed = true;
      if (!fields.output.empty()) ++failuresWithLinesKept;
    }
    std::string expected;
    int lines = 0;
    while (expected.size() < fields.output.size()) {
      expected += kLong + std::to_string(++lines) + lineBreak;
    }
    EXPECT_EQ(fields.output, expected) << allowed << " allocations allowed";
    if (!failed) {
      EXPECT_EQ(std::to_string(lines), count) << allowed << " allocations allowed";
    }
  }
  EXPECT_GT(failuresWithLinesKept, 0);
}

// An odd "*" run has the memory of its checkpoints when it is made, not when a line in its middle
// is first asked for: running out of memory fails the output, before its first line or with the
// text appended so far, and a run that was made reads its middle without a further allocation.
TEST(OddProductRunRunningOutOfMemory, FailsInTheOutputOrReadsWithoutAllocating) {
  int failuresBeforeTheFirstLine = 0;
  bool completed = false;
  for (long allowed = 0; !completed; ++allowed) {
    ASSERT_LT(allowed, 100);
    HeldFields fields;
    TemplateRow row;
    fields.Cell(1) = "1";
    row.Memorize(fields);
    row.SelectCell(1, fields);
    fields.operatorText = "*";
    fields.step = "3";
    fields.count = "70000";
    try {
      WithMemoryRunningOut(allowed, [&] { OutputSeries(row, fields); });
      completed = true;
    } catch (const EOutOfMemory&) {
      if (fields.output.empty()) ++failuresBeforeTheFirstLine;
    }
    // What was appended is the series' text so far.
    std::string expected;
    for (std::uint32_t value = 3; expected.size() < fields.output.size(); value *= 3) {
      expected += std::to_string(static_cast<Integer>(value)) + "\r\n";
    }
    EXPECT_EQ(fields.output, expected.substr(0, fields.output.size()))
        << allowed << " allocations allowed";
  }
  EXPECT_GT(failuresBeforeTheFirstLine, 0);

  const SeriesRun run({"", ""}, SeriesOperator::Multiply, 3, 3, 2147483647);
  std::uint64_t middle = 0;
  constexpr Integer kMiddle = 3 << 20;
  WithMemoryRunningOut(0, [&] { middle = run.BytesBefore(kMiddle); });
  std::uint64_t lengths = 0;
  std::uint32_t value = 3;
  for (Integer line = 0; line < kMiddle; ++line, value *= 3) {
    lengths += std::to_string(static_cast<Integer>(value)).size();
  }
  EXPECT_EQ(middle, lengths);
}

}  // namespace
}  // namespace engine
