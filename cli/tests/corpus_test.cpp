// seriesgen-cli against the engine's own series output into memory, for every case of the
// series output fuzzer's corpus: the same lines byte for byte (each ending in "\n" rather than
// the output list's CR LF), the same failure, or a usage error where the command line cannot
// name an operator the window would ignore.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/tests/program_run.h"
#include "engine/failures.h"
#include "engine/fuzz/series_output_case.h"
#include "engine/series_output.h"
#include "engine/template_row.h"

namespace {

// The memory fields, keeping each line appended apart.
class LineFields : public engine::MemoryFields {
 public:
  explicit LineFields(const engine::MemoryFields& fields) : engine::MemoryFields(fields) {}
  std::vector<std::string> lines;
  void AppendLine(std::string_view line) override {
    engine::MemoryFields::AppendLine(line);
    lines.emplace_back(line);
  }
};

struct Expected {
  std::string out;
  std::string err;
  int status = 0;
};

Expected EngineOutput(const engine_fuzz::SeriesOutputCase& decoded) {
  LineFields fields(decoded.fields);
  fields.output.clear();
  engine::TemplateRow row;
  if (decoded.memorize) row.Memorize(fields);
  row.SelectCell(decoded.selected, fields);
  fields.start = decoded.start;
  Expected expected;
  try {
    engine::OutputSeries(row, fields);
  } catch (const engine::Exception& failure) {
    // As the window's error box shows it.
    const std::string& message = failure.Message();
    const bool dot = !message.empty() && static_cast<unsigned char>(message.back()) > '.';
    expected.err = "seriesgen-cli: " + message + (dot ? "." : "") + "\n";
    expected.status = 1;
  }
  std::string content;
  for (const std::string& line : fields.lines) {
    expected.out += line + "\n";
    content += line + "\r\n";
  }
  EXPECT_EQ(fields.output, content) << "the lines kept apart are the output list's";
  return expected;
}

// An option and its text, as one argument where the text could pass for an option.
void AddOption(std::vector<std::string>& arguments, const std::string& option,
               const std::string& text) {
  if (text.empty()) {
    arguments.insert(arguments.end(), {option, text});
  } else {
    arguments.push_back(option + "=" + text);
  }
}

std::vector<std::string> CommandLine(const engine_fuzz::SeriesOutputCase& decoded) {
  std::vector<std::string> arguments{"--cell", std::to_string(decoded.selected)};
  AddOption(arguments, "--operator", decoded.fields.operatorText);
  AddOption(arguments, "--step", decoded.fields.step);
  AddOption(arguments, "--count", decoded.fields.count);
  AddOption(arguments, "--start", decoded.start);
  arguments.push_back("--");
  for (int cell = 1; cell <= engine::kCellCount; ++cell) {
    arguments.push_back(decoded.memorize ? decoded.fields.CellText(cell) : "");
  }
  return arguments;
}

bool HoldsNul(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
    return argument.find('\0') != std::string::npos;
  });
}

TEST(Corpus, TheProgramWritesWhatTheEngineWritesIntoMemory) {
  const std::filesystem::path corpus = SERIESGEN_SERIES_OUTPUT_CORPUS;
  int compared = 0;
  int usageErrors = 0;
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    const auto decoded = engine_fuzz::DecodeSeriesOutputCase(data.data(), data.size());
    if (!decoded) continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<std::string> arguments = CommandLine(*decoded);
    const std::string& op = decoded->fields.operatorText;
    const bool knownOperator = op == "+" || op == "-" || op == "*" || op == "/";
    // A cell must be named, and an argument cannot hold a NUL.
    if ((knownOperator && decoded->selected == 0) || HoldsNul(arguments)) {
      ++left;
      continue;
    }
    const cli_test::ProgramRun run = cli_test::RunProgram(arguments);
    if (!knownOperator) {
      // The window does nothing; the command line says why it cannot.
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.status, 2);
      ++usageErrors;
      continue;
    }
    const Expected expected = EngineOutput(*decoded);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, expected.err);
    EXPECT_EQ(run.status, expected.status);
    ++compared;
  }
  std::printf("%d cases compared, %d usage errors, %d left out\n", compared, usageErrors, left);
  EXPECT_GE(compared, 100);
  EXPECT_GE(usageErrors, 10);
}

}  // namespace
