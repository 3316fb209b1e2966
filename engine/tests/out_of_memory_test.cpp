// Real allocation failures inside the engine reach the caller as EOutOfMemory. This program is
// linked with the failing operator new, so that a test can make allocations fail from a given
// one on.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "engine/failures.h"
#include "engine/integer_text.h"
#include "engine/memory_fields.h"
#include "engine/series_output.h"
#include "engine/series_run.h"
#include "engine/tests/failing_allocation.h"
#include "engine/worker_pool.h"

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

// Wherever memory runs out while a pool starts, it starts fewer workers, never throws, and each
// worker it counts runs once.
TEST(OutOfMemory, WorkerPoolStartsFewerWorkers) {
  bool allStarted = false;
  for (long allowed = 0; allowed < 8; ++allowed) {
    std::atomic<int> ran{0};
    std::size_t started = 0;
    // Large enough a capture that the pool's copy of it allocates.
    const std::function<void(std::stop_token)> work = [&ran, &allowed, &started,
                                                       &allStarted](std::stop_token) { ++ran; };
    failing_allocation::FailAfter(allowed);
    {
      const WorkerPool pool(4, work);
      started = pool.Started();
    }
    failing_allocation::Stop();
    EXPECT_LE(started, 4u) << allowed << " allocations allowed";
    EXPECT_EQ(ran.load(), static_cast<int>(started)) << allowed << " allocations allowed";
    allStarted = allStarted || started == 4;
  }
  EXPECT_TRUE(allStarted);
}

TEST(OutOfMemory, RunPartsDoesEveryPartOnce) {
  for (long allowed = 0; allowed < 8; ++allowed) {
    std::vector<std::atomic<int>> done(64);
    const std::function<void(std::size_t)> work = [&](std::size_t part) { ++done[part]; };
    failing_allocation::FailAfter(allowed);
    RunParts(done.size(), 4, work);
    failing_allocation::Stop();
    for (std::size_t part = 0; part < done.size(); ++part) {
      EXPECT_EQ(done[part].load(), 1) << "part " << part << ", " << allowed << " allocations";
    }
  }
}

// The address space this process already has, in bytes.
long AddressSpaceInUse() {
  std::ifstream status("/proc/self/statm");
  long pages = 0;
  status >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// Where the system refuses the stack of a new thread, the pool has fewer workers and the calling
// thread does what is left. Run in a child of its own, whose address space is cut short.
TEST(OutOfMemoryDeathTest, RunPartsWithFewerThreadsThanAskedFor) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer ends a process whose new thread it cannot equip";
#endif
  const auto withoutRoomForThreads = [] {
    const rlimit limit{static_cast<rlim_t>(AddressSpaceInUse() + (1 << 20)),
                       static_cast<rlim_t>(AddressSpaceInUse() + (1 << 20))};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    std::size_t started = 0;
    {
      const WorkerPool pool(64, [](std::stop_token) {});
      started = pool.Started();
    }
    std::vector<std::atomic<int>> done(256);
    RunParts(done.size(), 64, [&](std::size_t part) { ++done[part]; });
    for (const auto& part : done) {
      if (part.load() != 1) std::_Exit(2);
    }
    std::_Exit(started < 64 ? 0 : 1);
  };
  EXPECT_EXIT(withoutRoomForThreads(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace engine
