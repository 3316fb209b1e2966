// seriesgen-cli never leaves part of a line behind: not when a file reaches its size limit, not
// when a signal ends it in the middle of a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tests/program_run.h"

namespace {

using cli_test::ProgramRun;
using cli_test::RunProgram;

const std::vector<std::string> kWorkedExample = {"-c2", "-o+",  "-s3", "-n2147483647",
                                                 "--",  "ITEM", "5",   "-A"};

// How many lines of the worked example `out` holds, all of them whole and right; -1 where one
// is not.
long WorkedExampleLines(const std::string& out) {
  long lines = 0;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::string line = "ITEM" + std::to_string(8 + 3 * lines) + "-A\n";
    if (out.compare(at, line.size(), line) != 0) return -1;
    at += line.size();
    ++lines;
  }
  return lines;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class FileSizeLimit : public testing::TestWithParam<long> {};

// The file is cut back to its last whole line before the write error is reported.
TEST_P(FileSizeLimit, LeavesWholeLines) {
  const std::string path = testing::TempDir() + "seriesgen-cli-limit-" + std::to_string(getpid());
  std::fclose(std::fopen(path.c_str(), "w"));
  const ProgramRun run =
      RunProgram(kWorkedExample, {path, {"prlimit", "--fsize=" + std::to_string(GetParam())}}, 30);
  const std::string written = FileText(path);
  std::remove(path.c_str());
  EXPECT_EQ(run.err, "seriesgen-cli: write error: File too large\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_GT(WorkedExampleLines(written), 0) << written.size() << " bytes";
  EXPECT_LE(written.size(), static_cast<std::size_t>(GetParam()));
  EXPECT_GT(written.size() + 16, static_cast<std::size_t>(GetParam()));
}

// Limits inside the first stretch, and across later ones.
INSTANTIATE_TEST_SUITE_P(Output, FileSizeLimit, testing::Values(100, 65536, 1000003, 5000000));

class EndingSignal : public testing::TestWithParam<int> {};

// Ended by the signal, as it would be without the program's care, after the last whole line.
TEST_P(EndingSignal, EndsAfterAWholeLine) {
  // A signal that lands inside a write is rare enough that one run seldom shows it: a few do.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // No core file of the quit signal is left behind.
    const ProgramRun run =
        cli_test::RunProgramSignalled(kWorkedExample, {"", {"prlimit", "--core=0"}},
                                      (attempt + 1) << 20, GetParam(), 0, nullptr, 30);
    EXPECT_EQ(run.signal, GetParam());
    EXPECT_EQ(run.err, "");
    EXPECT_GT(WorkedExampleLines(run.out), 0)
        << run.out.size() << " bytes, ending " << run.out.substr(run.out.size() - 20);
  }
}

// A reader that has stopped reading does not keep the signal from ending the program: it waits
// half a second for room to finish its line, then ends all the same.
TEST_P(EndingSignal, EndsWhileTheReaderReadsNothing) {
  bool ended = false;
  const ProgramRun run = cli_test::RunProgramSignalled(
      kWorkedExample, {"", {"prlimit", "--core=0"}}, 1 << 20, GetParam(), 1500, &ended, 30);
  EXPECT_TRUE(ended);
  EXPECT_EQ(run.signal, GetParam());
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Output, EndingSignal, testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

struct SlowReaderCase {
  const char* name;
  std::vector<std::string> arguments;
};

class SlowReader : public testing::TestWithParam<SlowReaderCase> {};

// Into a pipe the buffers are handed over, not copied: a reader that lags far behind still gets
// the very bytes a file gets.
TEST_P(SlowReader, GetsTheBytesAFileGets) {
  const std::string path = testing::TempDir() + "seriesgen-cli-slow-" + std::to_string(getpid());
  std::fclose(std::fopen(path.c_str(), "w"));
  const ProgramRun toFile = RunProgram(GetParam().arguments, {path, {}});
  const std::string expected = FileText(path);
  std::remove(path.c_str());
  ASSERT_EQ(toFile.status, 0);
  const ProgramRun run = cli_test::RunProgramReadSlowly(GetParam().arguments, 16384, 20, 120);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.out.size(), expected.size());
  std::size_t first = 0;
  while (first < expected.size() && run.out[first] == expected[first]) ++first;
  EXPECT_EQ(first, expected.size()) << "the first difference at byte " << first;
}

INSTANTIATE_TEST_SUITE_P(
    Output, SlowReader,
    testing::Values(
        SlowReaderCase{"WorkedExample",
                       {"-c2", "-o+", "-s3", "-n1500000", "--", "ITEM", "5", "-A"}},
        SlowReaderCase{"OddMultiply", {"-c1", "-o*", "-s3", "-n1500000", "--start", "1"}},
        SlowReaderCase{"Padded", {"-c1", "-o+", "-s7", "-n1000000", "-w12", "--start", "-5"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
