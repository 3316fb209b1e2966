// Series output over fields held in memory: the series of each operator, when nothing happens,
// the order of failures, and what stays when a failure ends the output part way.
#include "engine/series_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/failures.h"
#include "engine/memory_fields.h"
#include "engine/series_run.h"

namespace engine {
namespace {

// Splits at each "\r\n". Text after the last break counts as a line only when it is not empty, so
// "a\r\n" gives one line and "a\r\nb" gives two. A list that ends in a break and one that does not
// can therefore look alike here, and tests that care compare the output itself.
std::vector<std::string> LinesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::string::size_type begin = 0;
  for (auto end = output.find("\r\n"); end != std::string::npos; end = output.find("\r\n", begin)) {
    lines.push_back(output.substr(begin, end - begin));
    begin = end + 2;
  }
  if (begin < output.size()) lines.push_back(output.substr(begin));
  return lines;
}

// Fields that let a test act at the moment a line is appended, as no window can.
class ObservedFields : public MemoryFields {
 public:
  // Called with the number of the line, counted from 1, once that line is in the output. A hook
  // that changes a field or throws therefore acts between two lines.
  std::function<void(int lineNumber)> afterAppend = [](int) {};
  // The counters are mutable because the field readers that raise them are const.
  mutable int countReads = 0;
  mutable int stepReads = 0;

  // Counts the read before passing it on, so a text that later fails to convert is counted as
  // well.
  Text CountText() const override {
    ++countReads;
    return MemoryFields::CountText();
  }
  Text StepText() const override {
    ++stepReads;
    return MemoryFields::StepText();
  }
  // The line is stored first and the hook runs second. With the order reversed, a hook that throws
  // would lose the very line it was told about.
  void AppendLine(std::string_view line) override {
    MemoryFields::AppendLine(line);
    afterAppend(++appended_);
  }

 private:
  // Runs on over the life of the object, so a second output on the same fields continues the
  // numbering instead of starting at 1 again.
  int appended_ = 0;
};

// A fresh row and fresh fields for each test. ObservedFields leaves HoldsStillDuringOutput as
// MemoryFields has it, so these tests exercise the output that reads step and count again for each
// line.
class SeriesOutputTest : public testing::Test {
 protected:
  // Memorizes the cells, selects `cell` and fills the operator, step and count fields.
  void Prepare(int cell, std::string op, std::string step, std::string count) {
    // The cells have to be filled before this call, as the row takes their texts here. Selecting a
    // cell then puts its text into the start field, so a test that wants another start must set it
    // after Prepare, or it would be overwritten.
    row.Memorize(fields);
    row.SelectCell(cell, fields);
    fields.operatorText = std::move(op);
    fields.step = std::move(step);
    fields.count = std::move(count);
  }
  std::vector<std::string> Lines() const { return LinesOf(fields.output); }

  TemplateRow row;
  ObservedFields fields;
};

// The start value itself is not output: 5 with step 3 begins at 8. No start is set by hand, as
// selecting cell 2 supplies the "5".
TEST_F(SeriesOutputTest, WorkedExample) {
  fields.Cell(1) = "ITEM";
  fields.Cell(2) = "5";
  fields.Cell(3) = "-A";
  Prepare(2, "+", "3", "3");

  OutputSeries(row, fields);

  const std::vector<std::string> expected{"ITEM8-A", "ITEM11-A", "ITEM14-A"};
  EXPECT_EQ(Lines(), expected);
  EXPECT_EQ(fields.output, "ITEM8-A\r\nITEM11-A\r\nITEM14-A\r\n");
  // The selected cell's stored text follows the series to its last value, while the start field
  // keeps what it held.
  EXPECT_EQ(row.MemorizedText(2), "14");
  EXPECT_EQ(fields.start, "5");
  // Count and step are converted n + 1 times each for n lines.
  EXPECT_EQ(fields.countReads, 4);
  // Three lines take four reads: one before the first line and one after each line.
  EXPECT_EQ(fields.stepReads, 4);

  // The second output starts from the unchanged start field and not from the stored "14", so it
  // repeats 8, 11, 14 and its last line is ITEM14-A again.
  OutputSeries(row, fields);
  EXPECT_EQ(Lines().size(), 6u);
  EXPECT_EQ(Lines()[5], "ITEM14-A");
}

// One series from its texts to the values expected, in line order. An empty list of values means
// that no line may appear.
struct Series {
  const char* name;
  std::string op;
  std::string start;
  std::string step;
  std::string count;
  std::vector<std::string> values;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one SeriesOutputTest already has.
class SeriesValues : public SeriesOutputTest, public testing::WithParamInterface<Series> {};

// Only cell 1 is filled, so each line is the value alone.
TEST_P(SeriesValues, OneLinePerValue) {
  const Series& series = GetParam();
  // The start goes in by way of the cell: Prepare memorizes it and selecting the cell copies it to
  // the start field.
  fields.Cell(1) = series.start;
  Prepare(1, series.op, series.step, series.count);

  OutputSeries(row, fields);

  EXPECT_EQ(Lines(), series.values);
  // A count of zero or less has no last value, and back() on an empty vector is undefined.
  if (!series.values.empty()) {
    EXPECT_EQ(row.MemorizedText(1), series.values.back());
  }
}

// Each value is computed from the one before it, already truncated or wrapped: -7 / 2 gives -3,
// then -1, then 0, and stays 0. The hexadecimal case reads $10 as 16 and 0x2 as 2, and a blank
// before the count is accepted, giving 18 and 20.
INSTANTIATE_TEST_SUITE_P(
    Operators, SeriesValues,
    testing::Values(Series{"Subtract", "-", "10", "4", "4", {"6", "2", "-2", "-6"}},
                    Series{"Multiply", "*", "2", "3", "4", {"6", "18", "54", "162"}},
                    Series{"Divide", "/", "100", "3", "4", {"33", "11", "3", "1"}},
                    Series{"DivideNegative", "/", "-7", "2", "4", {"-3", "-1", "0", "0"}},
                    Series{"DivideByNegative", "/", "7", "-2", "2", {"-3", "1"}},
                    Series{"AddWraps", "+", "2147483647", "1", "2", {"-2147483648", "-2147483647"}},
                    Series{"MultiplyWrapsToZero", "*", "65536", "65536", "1", {"0"}},
                    Series{"SubtractWraps", "-", "-2147483648", "1", "1", {"2147483647"}},
                    Series{"AddStepZero", "+", "9", "0", "3", {"9", "9", "9"}},
                    Series{"SubtractStepZero", "-", "9", "0", "2", {"9", "9"}},
                    Series{"MultiplyStepZero", "*", "9", "0", "2", {"0", "0"}},
                    Series{"MultiplyStepOne", "*", "-9", "1", "2", {"-9", "-9"}},
                    Series{"DivideStepOne", "/", "9", "1", "2", {"9", "9"}},
                    Series{"HexadecimalInputs", "+", "$10", "0x2", " 2", {"18", "20"}},
                    Series{"CountZero", "+", "1", "1", "0", {}},
                    Series{"CountNegative", "+", "1", "1", "-5", {}}),
    [](const auto& info) { return std::string(info.param.name); });

class UnknownOperator : public SeriesOutputTest, public testing::WithParamInterface<std::string> {};

// Nothing is read past the operator: invalid start, step and count go unreported.
TEST_P(UnknownOperator, DoesNothingAtAll) {
  fields.Cell(1) = "kept";
  Prepare(1, GetParam(), "step?", "count?");
  // Set after Prepare, which has just put "kept" here. The start, step and count are all invalid,
  // so converting any one of them would throw.
  fields.start = "start?";
  fields.output = "typed";

  EXPECT_NO_THROW(OutputSeries(row, fields));

  EXPECT_EQ(fields.output, "typed");
  EXPECT_EQ(row.MemorizedText(1), "kept");
  EXPECT_EQ(fields.countReads, 0);
  EXPECT_EQ(fields.stepReads, 0);
}

// The operator text must match exactly: a blank on either side, a doubled sign or the full-width
// plus makes it unknown.
INSTANTIATE_TEST_SUITE_P(Texts, UnknownOperator,
                         testing::Values(" +", "+ ", "", "＋", "x", "++", "在此輸入運算符號"));

// Several inputs of a case can be invalid at once. The expected message then shows which of them
// is looked at first.
struct FailingInputs {
  const char* name;
  std::string op;
  std::string start;
  std::string step;
  std::string count;
  std::string message;
};

class FailureBeforeTheFirstLine : public SeriesOutputTest,
                                  public testing::WithParamInterface<FailingInputs> {};

// Start, step, first division and count fail in this order, before any line or stored text.
TEST_P(FailureBeforeTheFirstLine, ReportsTheFirstAndChangesNothing) {
  const FailingInputs& inputs = GetParam();
  fields.Cell(1) = "kept";
  fields.Cell(2) = "also kept";
  Prepare(2, inputs.op, inputs.step, inputs.count);
  // Replaces the "also kept" that selecting cell 2 put into the start field.
  fields.start = inputs.start;

  try {
    OutputSeries(row, fields);
    FAIL() << "no failure";
  } catch (const Exception& error) {
    // The message quotes the offending text, so it identifies the failing field as well as the
    // kind of failure.
    EXPECT_EQ(error.Message(), inputs.message);
  }
  EXPECT_EQ(fields.output, "");
  EXPECT_EQ(row.MemorizedText(2), "also kept");
}

// The count "c" in the two division cases shows that the first division is tried before the count
// is converted, and the step is converted even when the count is 0. A trailing blank makes a
// number invalid, although a leading one is accepted.
INSTANTIATE_TEST_SUITE_P(
    Order, FailureBeforeTheFirstLine,
    testing::Values(
        FailingInputs{"StartFirst", "+", "s", "t", "c", "'s' is not a valid integer value"},
        FailingInputs{"StartPrompt", "-", "請直接在要作修改的格子上按一下滑鼠左鍵", "1", "1",
                      "'請直接在要作修改的格子上按一下滑鼠左鍵' is not a valid integer value"},
        FailingInputs{"StepSecond", "*", "1", "t", "c", "'t' is not a valid integer value"},
        FailingInputs{"StepEvenWhenCountIsZero", "+", "1", "此輸入值", "0",
                      "'此輸入值' is not a valid integer value"},
        FailingInputs{"DivisionByZeroThird", "/", "5", "0", "c", "Division by zero"},
        FailingInputs{"DivisionByZeroOfZero", "/", "0", "0", "1", "Division by zero"},
        FailingInputs{"DivisionOverflowThird", "/", "-2147483648", "-1", "c", "Integer overflow"},
        FailingInputs{"CountFourth", "+", "1", "1", "c", "'c' is not a valid integer value"},
        FailingInputs{"EmptyCount", "+", "1", "1", "", "'' is not a valid integer value"},
        FailingInputs{"CountWithTrailingBlank", "+", "1", "1", "12 ",
                      "'12 ' is not a valid integer value"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure before the first line changes nothing, so the same row and fields serve for both
// outputs.
TEST_F(SeriesOutputTest, DivisionFailuresHaveTheirClasses) {
  Prepare(1, "/", "0", "1");
  fields.start = "5";
  EXPECT_THROW(OutputSeries(row, fields), EDivByZero);
  fields.start = "-2147483648";
  fields.step = "-1";
  EXPECT_THROW(OutputSeries(row, fields), EIntOverflow);
}

// Memorizes directly, because Prepare would select a cell. The series still takes its three steps,
// but no cell shows the value, so the lines are all the same.
TEST_F(SeriesOutputTest, WithoutSelectedCellRepeatsTheStoredTexts) {
  fields.Cell(1) = "a";
  fields.Cell(18) = "z";
  row.Memorize(fields);
  fields.start = "1";
  fields.operatorText = "+";
  fields.step = "1";
  fields.count = "3";

  OutputSeries(row, fields);

  EXPECT_EQ(Lines(), (std::vector<std::string>{"az", "az", "az"}));
}

TEST_F(SeriesOutputTest, EveryCellCanCarryTheValue) {
  // Cell 1 gets "a" and cell 18 gets "r", so a value in the wrong cell or cells out of order show
  // up in the line.
  for (int cell = 1; cell <= kCellCount; ++cell) fields.Cell(cell) = std::string(1, 'a' + cell - 1);
  for (int cell = 1; cell <= kCellCount; ++cell) {
    fields.output.clear();
    // Memorizes the letters again each round, which undoes the "1" that the previous output stored
    // for its cell.
    Prepare(cell, "+", "1", "1");
    fields.start = "0";
    OutputSeries(row, fields);
    std::string expected = "abcdefghijklmnopqr";
    // Cells count from 1 and string positions from 0: for cell 3 the expected line is
    // "ab1defghijklmnopqr".
    expected.replace(cell - 1, 1, "1");
    EXPECT_EQ(Lines(), std::vector<std::string>{expected}) << "cell " << cell;
  }
}

// When the list ends in an open line, the break goes in front of each new line and the last one
// stays open. From an empty list each line is followed by its break, as in the worked example.
TEST_F(SeriesOutputTest, AppendsAfterWhatTheListHolds) {
  Prepare(1, "+", "1", "2");
  fields.start = "0";
  fields.output = "typed by the user";
  OutputSeries(row, fields);
  EXPECT_EQ(fields.output, "typed by the user\r\n1\r\n2");
}

TEST_F(SeriesOutputTest, AStepChangedPartWayFailsAfterTheLinesAlreadyAppended) {
  fields.Cell(1) = "n";
  Prepare(2, "+", "1", "5");
  fields.start = "0";
  fields.afterAppend = [&](int line) {
    if (line == 2) fields.step = "oops";
  };

  EXPECT_THROW(OutputSeries(row, fields), EConvertError);

  EXPECT_EQ(Lines(), (std::vector<std::string>{"n1", "n2"}));
  EXPECT_EQ(row.MemorizedText(2), "2");
}

TEST_F(SeriesOutputTest, AChangedStepAndCountTakeEffectAtTheirNextRead) {
  Prepare(1, "+", "1", "10");
  fields.start = "0";
  fields.afterAppend = [&](int line) {
    if (line == 1) fields.step = "100";
    if (line == 3) fields.count = "3";
  };

  OutputSeries(row, fields);

  EXPECT_EQ(Lines(), (std::vector<std::string>{"1", "101", "201"}));
}

TEST_F(SeriesOutputTest, MegabyteTextsInCellsAndFields) {
  const std::string megabyte(1 << 20, 'm');
  fields.Cell(1) = megabyte;
  fields.Cell(18) = megabyte;
  // A mebibyte of leading blanks is skipped in the step's companion fields, start and count, so
  // they still read as 7 and 3.
  Prepare(9, "+", "1", std::string(1 << 20, ' ') + "3");
  fields.start = std::string(1 << 20, ' ') + "7";

  OutputSeries(row, fields);

  EXPECT_EQ(Lines(), (std::vector<std::string>{megabyte + "8" + megabyte, megabyte + "9" + megabyte,
                                               megabyte + "10" + megabyte}));
  // The failing conversion has to quote the whole text in its message, without shortening it.
  fields.start = megabyte;
  try {
    OutputSeries(row, fields);
    FAIL() << "no failure";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), "'" + megabyte + "' is not a valid integer value");
  }
}

TEST_F(SeriesOutputTest, RunningOutOfMemoryKeepsTheLinesAlreadyAppended) {
  Prepare(1, "+", "1", "5");
  fields.start = "0";
  fields.afterAppend = [](int line) {
    if (line == 2) throw std::bad_alloc();
  };

  try {
    OutputSeries(row, fields);
    FAIL() << "no failure";
  } catch (const EOutOfMemory& error) {
    EXPECT_EQ(error.Message(), "Out of memory");
  }
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1", "2"}));
}

// Fields that hold still, as the windows' do during a series output: handed the whole series as
// one run, which they expand through AppendLine as an output list of plain lines would.
class HeldFields : public ObservedFields {
 public:
  // Lets a test tell one hand-over of the whole series from several or none.
  int runsHandedOver = 0;
  bool HoldsStillDuringOutput() const override { return true; }
  // Lines of a run count from 0. The result is the number of lines taken, here the whole run.
  // Going through AppendLine keeps the line hook working.
  Integer AppendRun(const std::shared_ptr<const SeriesRun>& run) override {
    ++runsHandedOver;
    for (Integer line = 0; line < run->Count(); ++line) AppendLine(run->LineAt(line));
    return run->Count();
  }
};

// Fields that hold still and leave the run to the interface's own line-by-line hand-over.
class HeldFieldsAppendingByDefault : public ObservedFields {
 public:
  bool HoldsStillDuringOutput() const override { return true; }
};

// What one series output leaves behind, failure included.
struct Result {
  // Both failure texts stay empty when the output succeeds, so comparing two results also compares
  // whether they failed.
  std::string output;
  std::vector<std::string> memorized;
  std::string failureClass;
  std::string failureMessage;

  bool operator==(const Result&) const = default;
};

// Lets a failed comparison print both results as text instead of raw bytes.
std::ostream& operator<<(std::ostream& stream, const Result& result) {
  stream << "output \"" << result.output << "\", stored";
  for (const std::string& text : result.memorized) stream << " \"" << text << "\"";
  return stream << ", failure " << result.failureClass << " \"" << result.failureMessage << "\"";
}

// The inputs of one output, kept as data so that the same case can run on different kinds of
// fields. Cells not listed keep what fresh fields hold.
struct OutputCase {
  const char* name;
  std::vector<std::pair<int, std::string>> cells;
  int selected;  // 0: no cell selected
  std::string op;
  std::string start;
  std::string step;
  std::string count;
  std::string before;  // what the output list holds before
};

// Runs one series output of the case on the given fields.
Result RunOutput(const OutputCase& inputs, MemoryFields& fields) {
  // The order matters: cells before Memorize, which reads them, and start after SelectCell, which
  // would overwrite it.
  for (const auto& [cell, text] : inputs.cells) fields.Cell(cell) = text;
  TemplateRow row;
  row.Memorize(fields);
  if (inputs.selected > 0) row.SelectCell(inputs.selected, fields);
  fields.start = inputs.start;
  fields.operatorText = inputs.op;
  fields.step = inputs.step;
  fields.count = inputs.count;
  fields.output = inputs.before;
  Result result;
  try {
    OutputSeries(row, fields);
  } catch (const Exception& failure) {
    // typeid on the reference gives the class actually thrown, so a division by zero and an
    // overflow stay distinct although both are caught as Exception.
    result.failureClass = typeid(failure).name();
    result.failureMessage = failure.Message();
  }
  result.output = fields.output;
  // Index 0 holds cell 1, so memorized[1] is the text of cell 2.
  for (int cell = 1; cell <= kCellCount; ++cell)
    result.memorized.push_back(row.MemorizedText(cell));
  return result;
}

class HeldStill : public testing::TestWithParam<OutputCase> {};

// The run gives byte for byte what the step-by-step algorithm gives, errors and their order too.
TEST_P(HeldStill, GivesWhatTheStepByStepOutputGives) {
  // Each run gets its own fields, since an output changes them and raises their read counters. The
  // stepped result is the reference for both held kinds.
  ObservedFields stepped;
  const Result expected = RunOutput(GetParam(), stepped);
  HeldFields held;
  EXPECT_EQ(RunOutput(GetParam(), held), expected);
  HeldFieldsAppendingByDefault appendingByDefault;
  EXPECT_EQ(RunOutput(GetParam(), appendingByDefault), expected);

  // The series is handed over once, after one conversion of the step and of the count.
  const bool anyLine = stepped.output != GetParam().before;
  // A count of zero or less, a failure or an unknown operator adds no line, and then no run may be
  // handed over at all.
  EXPECT_EQ(held.runsHandedOver, anyLine ? 1 : 0);
  // At most one read, because an earlier failure can end the output before the step or the count
  // is reached. Once there are lines, both must have been read exactly once.
  EXPECT_LE(held.stepReads, 1);
  EXPECT_LE(held.countReads, 1);
  if (anyLine) {
    EXPECT_EQ(held.stepReads, 1);
    EXPECT_EQ(held.countReads, 1);
  }
}

const std::vector<std::pair<int, std::string>> kWorkedExampleCells{
    {1, "ITEM"}, {2, "5"}, {3, "-A"}};
const std::vector<std::pair<int, std::string>> kLetterCells{
    {1, "a"},  {2, "b"},  {3, "c"},  {4, "d"},  {5, "e"},  {6, "f"},
    {7, "g"},  {8, "h"},  {9, "i"},  {10, "j"}, {11, "k"}, {12, "l"},
    {13, "m"}, {14, "n"}, {15, "o"}, {16, "p"}, {17, "q"}, {18, "r"}};

INSTANTIATE_TEST_SUITE_P(
    Series, HeldStill,
    testing::Values(
        OutputCase{"WorkedExample", kWorkedExampleCells, 2, "+", "5", "3", "3", ""},
        OutputCase{"AddWrapsAtTheTop", kWorkedExampleCells, 2, "+", "2147483640", "3", "9", ""},
        OutputCase{"SubtractWrapsAtTheBottom", {{1, "v="}}, 2, "-", "-2147483640", "3", "9", ""},
        OutputCase{"AddStepZero", kWorkedExampleCells, 2, "+", "5", "0", "4", ""},
        OutputCase{"AddStepOne", kWorkedExampleCells, 2, "+", "-3", "1", "8", ""},
        OutputCase{"SubtractStepMinusOne", kWorkedExampleCells, 2, "-", "-3", "-1", "8", ""},
        OutputCase{"MultiplyOddStep", kWorkedExampleCells, 2, "*", "3", "3", "40", ""},
        OutputCase{"MultiplyEvenStep", kWorkedExampleCells, 2, "*", "-3", "6", "40", ""},
        OutputCase{"MultiplyStepZero", kWorkedExampleCells, 2, "*", "9", "0", "3", ""},
        OutputCase{"MultiplyStepOne", kWorkedExampleCells, 2, "*", "-9", "1", "3", ""},
        OutputCase{"MultiplyStepMinusOne", kWorkedExampleCells, 2, "*", "9", "-1", "5", ""},
        OutputCase{"DivideToZero", kWorkedExampleCells, 2, "/", "1000", "3", "9", ""},
        OutputCase{"DivideMinusOneCycle", kWorkedExampleCells, 2, "/", "7", "-1", "5", ""},
        OutputCase{"DivideSmallestByTwo", {}, 1, "/", "-2147483648", "2", "40", ""},
        OutputCase{"HexadecimalInputs", {}, 1, "+", "$10", "0x2", " 2", ""},
        OutputCase{"NoCellSelected", {{1, "a"}, {18, "z"}}, 0, "+", "1", "1", "3", ""},
        OutputCase{"SelectedCellInTheThirdRow", kLetterCells, 13, "-", "1", "2", "3", ""},
        OutputCase{"LastCell", kLetterCells, 18, "*", "1", "-7", "3", ""},
        OutputCase{"AfterAnOpenLastLine", kWorkedExampleCells, 2, "+", "5", "3", "3", "typed"},
        OutputCase{"AfterALineBreak", kWorkedExampleCells, 2, "+", "5", "3", "3", "typed\r\n"},
        OutputCase{"AfterAnEmptyLine", kWorkedExampleCells, 2, "+", "5", "3", "2", "\r\n"},
        OutputCase{"OneLineAfterAnOpenLastLine", {}, 1, "/", "7", "2", "1", "open"},
        OutputCase{"CountZero", kWorkedExampleCells, 2, "+", "5", "3", "0", "typed"},
        OutputCase{"CountNegative", kWorkedExampleCells, 2, "+", "5", "3", "-5", ""},
        OutputCase{"StartFails", kWorkedExampleCells, 2, "+", "s", "t", "c", ""},
        OutputCase{"StepFails", kWorkedExampleCells, 2, "*", "1", "t", "c", ""},
        OutputCase{"DivisionByZero", kWorkedExampleCells, 2, "/", "5", "0", "c", ""},
        OutputCase{"DivisionOverflow", kWorkedExampleCells, 2, "/", "-2147483648", "-1", "c", ""},
        OutputCase{"CountFails", kWorkedExampleCells, 2, "-", "1", "1", "c", "typed"},
        OutputCase{"EmptyCount", kWorkedExampleCells, 2, "+", "1", "1", "", ""},
        OutputCase{"UnknownOperator", kWorkedExampleCells, 2, "+ ", "s", "t", "c", "typed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeldStillOutput, RunningOutOfMemoryWhileHandingOverIsReportedAsSuch) {
  // Throws before taking any line, so cell 2 must still have its memorized "5" afterwards.
  struct FailingFields : HeldFields {
    Integer AppendRun(const std::shared_ptr<const SeriesRun>&) override { throw std::bad_alloc(); }
  } fields;
  const OutputCase inputs{"", kWorkedExampleCells, 2, "+", "5", "3", "3", ""};
  const Result result = RunOutput(inputs, fields);
  EXPECT_EQ(result.failureClass, typeid(EOutOfMemory).name());
  EXPECT_EQ(result.failureMessage, "Out of memory");
  EXPECT_EQ(result.memorized[1], "5");
}

// Fields that hold still and take only the first `taken` lines of the run, as the windows do
// when the user cancels the output while its lengths are read.
class CancellingFields : public ObservedFields {
 public:
  // The limit may exceed the length of the run, which then is taken whole.
  explicit CancellingFields(int taken) : taken_(taken) {}
  bool HoldsStillDuringOutput() const override { return true; }
  Integer AppendRun(const std::shared_ptr<const SeriesRun>& run) override {
    const Integer taken = std::min<Integer>(taken_, run->Count());
    for (Integer line = 0; line < taken; ++line) AppendLine(run->LineAt(line));
    // The number returned tells the caller where the series ended, so that the stored text can be
    // the value of the last line taken and not of the whole run's end.
    return taken;
  }

 private:
  int taken_;
};

struct CancelCase {
  const char* name;
  OutputCase inputs;
  // Lines taken before the cancel. A number above the count means that the cancel never takes
  // effect.
  int cancelAfter;
};

class Cancel : public testing::TestWithParam<CancelCase> {};

// Cancelling after k lines leaves what a count of k leaves, quietly.
TEST_P(Cancel, KeepsTheLinesMadeAndTheLastValue) {
  const CancelCase& row = GetParam();
  OutputCase shortened = row.inputs;
  // The reference is an ordinary output with the smaller of the two counts: cancelling after 11 of
  // 10 lines compares with a count of 10.
  shortened.count = std::to_string(std::min(row.cancelAfter, std::stoi(row.inputs.count)));
  ObservedFields uncancelled;
  const Result expected = RunOutput(shortened, uncancelled);
  // The reference has to succeed, so that equality with it also proves the cancelled output
  // reports no failure.
  ASSERT_EQ(expected.failureClass, "");

  CancellingFields held(row.cancelAfter);
  EXPECT_EQ(RunOutput(row.inputs, held), expected);
}

// Bases for the cancel cases, whose own names are used for the tests, so the names here stay
// empty. Cancelled after 4 lines, the multiplying one has reached 3, 9, 27, 81, below the open
// line "typed". The dividing one stops after 2 lines at -33 and -11.
const OutputCase kCounting{"", {{1, "n"}}, 2, "+", "0", "1", "10", ""};
const OutputCase kMultiplying{"", {{1, "n"}}, 2, "*", "1", "3", "10", "typed"};
const OutputCase kDividing{"", {}, 1, "/", "-100", "3", "10", ""};

INSTANTIATE_TEST_SUITE_P(Lines, Cancel,
                         testing::Values(CancelCase{"AfterTheFirst", kCounting, 1},
                                         CancelCase{"AfterTheThird", kCounting, 3},
                                         CancelCase{"AfterTheLast", kCounting, 10},
                                         CancelCase{"Never", kCounting, 11},
                                         CancelCase{"MultiplyingAfterAnOpenLine", kMultiplying, 4},
                                         CancelCase{"Dividing", kDividing, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
