// Replays the store fuzzer's committed corpus (fuzz/corpus) with the fuzzer's own steps: every
// input must agree with the plain string throughout, and together they must take every kind of
// step, give positions in UTF-16 units, reach the capacity and run short of memory, so that the
// corpus goes on covering what the fuzzer checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/output_list/store/fuzz/store_steps.h"

namespace output_list {
namespace {

std::vector<std::filesystem::path> CorpusInputs() {
  std::vector<std::filesystem::path> inputs;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(SERIESGEN_STORE_CORPUS, error)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

StoreStepsReport Replay(const std::filesystem::path& input) {
  std::ifstream file(input, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
  return RunStoreSteps(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

class CorpusInput : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(CorpusInput, AgreesWithThePlainString) {
  const StoreStepsReport report = Replay(GetParam());
  EXPECT_FALSE(report.mismatch) << GetParam().filename() << ": " << report.mismatch.value_or("");
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusInput, testing::ValuesIn(CorpusInputs()),
                         [](const auto& info) { return info.param.filename().string(); });

TEST(Corpus, TakesEveryKindOfStepAndReachesTheCapacity) {
  const std::vector<std::filesystem::path> inputs = CorpusInputs();
  ASSERT_GE(inputs.size(), 24u) << "the corpus in " << SERIESGEN_STORE_CORPUS;
  StoreStepsReport total;
  for (const auto& input : inputs) {
    const StoreStepsReport report = Replay(input);
    for (std::size_t kind = 0; kind < kStoreStepKinds; ++kind) {
      total.steps[kind] += report.steps[kind];
    }
    total.utf16Positions += report.utf16Positions;
    total.outOfMemory += report.outOfMemory;
    total.failedAllocations += report.failedAllocations;
  }
  for (std::size_t kind = 0; kind < kStoreStepKinds; ++kind) {
    EXPECT_GT(total.steps[kind], 0u) << "no step of kind " << kind;
  }
  EXPECT_GT(total.utf16Positions, 0u);
  EXPECT_GT(total.outOfMemory, 0u);
  EXPECT_GT(total.failedAllocations, 0u);
}

}  // namespace
}  // namespace output_list
