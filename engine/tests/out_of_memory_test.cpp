// Real allocation failures inside the engine reach the caller as EOutOfMemory. This program is
// linked with the failing operator new, so that a test can make allocations fail from a given
// one on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/failures.h"
#include "engine/integer_text.h"
#include "engine/memory_fields.h"
#include "engine/series_output.h"
#include "engine/tests/failing_allocation.h"

namespace engine {
namespace {

// Runs `operation` with memory running out after `allowed` more allocations.
template <class Operation>
void WithMemoryRunningOut(long allowed, Operation operation) {
  const failing_allocation::Shortage shortage(allowed);
  operation();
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

}  // namespace
}  // namespace engine
