// seriesgen-cli under the system's limits: every address-space limit from the lowest at which it
// starts upward, and too few threads. Each run either does the whole job or ends with the
// out-of-memory message and whole lines; none aborts or hangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/tests/program_run.h"

namespace {

using cli_test::ProgramRun;
using cli_test::RunProgram;

struct LimitCase {
  const char* name;
  std::vector<std::string> arguments;
};

std::vector<std::string> WithLargeCells() {
  // Each as large as one argument may be.
  std::vector<std::string> arguments{"-c1", "-o+", "-s1", "-n3", "--start", "1", "--"};
  for (int cell = 2; cell <= 17; ++cell) arguments.push_back(std::string(130000, 'a'));
  return arguments;
}

const std::vector<LimitCase> kCases = {
    {"WorkedExample", {"-c2", "-o+", "-s3", "-n1000000", "--", "ITEM", "5", "-A"}},
    {"OddMultiply", {"-c2", "-o*", "-s3", "-n1000000", "--", "ITEM", "5", "-A"}},
    {"LargeCells", WithLargeCells()},
    {"Help", {"--help"}},
};

bool EndedCleanly(const ProgramRun& run, const std::string& whole) {
  if (run.signal != 0) return false;
  if (run.status == 0) return run.out == whole && run.err.empty();
  const bool wholeLines = run.out.empty() || run.out.back() == '\n';
  return run.status == 1 && run.err == "seriesgen-cli: Out of memory.\n" &&
         whole.compare(0, run.out.size(), run.out) == 0 && wholeLines;
}

ProgramRun RunWithin(const std::vector<std::string>& arguments, long kibibytes) {
  return RunProgram(arguments, {"", {"prlimit", "--as=" + std::to_string(kibibytes * 1024)}}, 20);
}

class MemoryLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(MemoryLimit, DoesTheJobOrSaysOutOfMemory) {
  const auto& arguments = GetParam().arguments;
  const ProgramRun unlimited = RunProgram(arguments);
  ASSERT_EQ(unlimited.status, 0);
  // Below some limit the program cannot even be loaded, or its runtime has no room to raise an
  // exception: the sweep starts at the first limit where it ends as it should.
  long floor = 4096;
  for (; floor < 65536; floor += 64) {
    if (EndedCleanly(RunWithin(arguments, floor), unlimited.out)) break;
  }
  ASSERT_LT(floor, 65536);
  RecordProperty("floor_kib", std::to_string(floor));
  constexpr long kSweep = 32 * 1024;
  ProgramRun run;
  for (long limit = floor; limit <= floor + kSweep; limit += 128) {
    run = RunWithin(arguments, limit);
    ASSERT_TRUE(EndedCleanly(run, unlimited.out))
        << "at " << limit << " KiB: status " << run.status << ", signal " << run.signal
        << ", error " << run.err << ", " << run.out.size() << " bytes out";
  }
  // With room enough the job is done.
  EXPECT_EQ(run.status, 0) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Limits, MemoryLimit, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ThreadCase {
  const char* name;
  std::vector<std::string> arguments;
  int processes;  // the most the user may have, threads included
};

class ThreadLimit : public testing::TestWithParam<ThreadCase> {};

// A worker the system refuses means fewer workers: the same lines, at once.
TEST_P(ThreadLimit, DoesTheJobWithFewerWorkers) {
  const ThreadCase& row = GetParam();
  const ProgramRun unlimited = RunProgram(row.arguments);
  ASSERT_EQ(unlimited.status, 0);
  std::vector<std::string> through{"prlimit", "--nproc=" + std::to_string(row.processes)};
  // The limit binds no one with the privileges of root: the run is made as nobody.
  if (geteuid() == 0) {
    through.insert(through.begin(),
                   {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const ProgramRun run = RunProgram(row.arguments, {"", through}, 30);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.signal, 0);
  EXPECT_TRUE(run.out == unlimited.out) << run.out.size() << " bytes of " << unlimited.out.size();
}

const std::vector<std::string> kManyLines = {"-c2", "-o+",  "-s3", "-n3000000",
                                             "--",  "ITEM", "5",   "-A"};
const std::vector<std::string> kManyOddLines = {"-c2", "-o*",  "-s3", "-n3000000",
                                                "--",  "ITEM", "5",   "-A"};

INSTANTIATE_TEST_SUITE_P(Limits, ThreadLimit,
                         testing::Values(ThreadCase{"NoWorker", kManyLines, 1},
                                         ThreadCase{"OneWorker", kManyLines, 2},
                                         ThreadCase{"TwoWorkers", kManyLines, 3},
                                         ThreadCase{"NoWorkerOdd", kManyOddLines, 1},
                                         ThreadCase{"OneWorkerOdd", kManyOddLines, 2},
                                         ThreadCase{"FourWorkersOdd", kManyOddLines, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
