// The output list's store against a plain string edited the same way: random edits, the append
// rule, series runs beside stored text, the capacity, and the edit history.
#include "ui/output_list/store/text_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/failures.h"
#include "engine/memory_fields.h"
#include "engine/series_operator.h"
#include "engine/series_run.h"
#include "ui/output_list/store/chunk_budget.h"
#include "ui/output_list/store/edit_history.h"
#include "ui/output_list/store/memory_capacity.h"

namespace output_list {
namespace {

using engine::Integer;
using engine::SeriesOperator;
using engine::SeriesRun;

// Bytes of the form 10xxxxxx continue a character. In "中", E4 B8 AD, the last two do and E4 does
// not.
bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// UTF-16 units of valid UTF-8, decoded a character at a time.
std::uint64_t ReferenceUtf16(const std::string& text, std::size_t end) {
  // Needs valid UTF-8, as the length is read from the lead byte alone. For "a中😀", `end` 4 gives 2
  // units and `end` 8 gives 4, because the last character takes a surrogate pair. `end` 6 cuts
  // that character and gives 2 again.
  std::uint64_t units = 0;
  std::size_t at = 0;
  while (at < end) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > end) break;  // a character cut by `end` counts from its start
    units += length == 4 ? 2 : 1;
    at += length;
  }
  return units;
}

std::uint64_t ReferenceLineOf(const std::string& text, std::uint64_t offset) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// The output list's rule as the engine's in-memory fields apply it, with the memo's break.
std::string AppendedByRule(const std::string& start, const std::vector<std::string>& lines) {
  // The engine's function works with "\r\n" and the store with a single '\n'. Text is widened on
  // the way in and narrowed on the way out, so the expected text comes from the engine's rule and
  // not from a second version of it written here.
  auto toFields = [](const std::string& text) {
    std::string result;
    for (const char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
  };
  std::string content = toFields(start);
  for (const auto& line : lines) engine::AppendLineToContent(content, toFields(line));
  std::string result;
  for (std::size_t i = 0; i < content.size(); ++i) {
    // At the last character, compare looks at one character and finds no match, so a lone '\r'
    // would be kept as it is. After a match, the extra step passes over the '\n' of the pair.
    if (content.compare(i, 2, "\r\n") == 0) {
      result += '\n';
      ++i;
    } else {
      result += content[i];
    }
  }
  return result;
}

// Every count and position of `store` against `text`: all of them for small texts, a sample of
// them for large ones.
void ExpectSameText(const TextStore& store, const std::string& text) {
  // The ASSERT macros return from this function alone. A caller that must stop at a difference
  // wraps the call in ASSERT_NO_FATAL_FAILURE, as the random edits do; elsewhere the test goes on
  // after it.
  ASSERT_EQ(store.Text(0, store.Size()), text);
  ASSERT_EQ(store.Size(), text.size());
  const auto breaks = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  ASSERT_EQ(store.LineCount(), breaks + 1);
  ASSERT_EQ(store.Counts().utf16, ReferenceUtf16(text, text.size()));
  ASSERT_EQ(store.EndsWithBreak(), !text.empty() && text.back() == '\n');
  // Each position is checked below 2000 bytes, and about 500 of them above that: for 100000 bytes
  // the step is 200. Lines are sampled with the same step, and the last line is checked whatever
  // the step.
  const std::uint64_t step = text.size() < 2000 ? 1 : text.size() / 500;
  std::size_t lineStart = 0;
  for (std::uint64_t line = 0; line <= breaks; ++line) {
    // The last line has no break after it. There, find gives npos and min turns it into the end of
    // the text. After a final break, the last line is empty and starts at text.size().
    const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
    if (line % step == 0 || line == breaks) {
      ASSERT_EQ(store.LineStart(line), lineStart) << "line " << line;
      ASSERT_EQ(store.LineEnd(line), lineEnd) << "line " << line;
      ASSERT_EQ(store.Line(line), text.substr(lineStart, lineEnd - lineStart)) << "line " << line;
    }
    lineStart = lineEnd + 1;
  }
  // The end of the text is a position too, so the loop may reach text.size().
  for (std::uint64_t offset = 0; offset <= text.size(); offset += step) {
    ASSERT_EQ(store.LineOf(offset), ReferenceLineOf(text, offset)) << "offset " << offset;
    ASSERT_EQ(store.Utf16Before(offset), ReferenceUtf16(text, offset)) << "offset " << offset;
    // The way back from UTF-16 works for character starts alone. Offsets 0, 1 and 2 of "中" all
    // have 0 units before them, so 0 units can give back just one of them.
    if (offset == text.size() || !IsContinuation(text[offset])) {
      ASSERT_EQ(store.OffsetAtUtf16(ReferenceUtf16(text, offset)), offset) << "offset " << offset;
    }
  }
}

// --- Random edits against a plain string ---

struct RandomEditsRow {
  // One row of the random edits. The seed makes a failing row repeatable, and `longestInsert` is
  // counted in characters, not bytes: it is the bound, itself left out, on the longer inserts.
  const char* name;
  std::uint32_t seed;
  int edits;
  std::size_t longestInsert;
  bool startWithRuns;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the row's name in failure
// messages in place of its raw bytes.
void PrintTo(const RandomEditsRow& row, std::ostream* out) {
  *out << row.name;
}

class RandomEdits : public testing::TestWithParam<RandomEditsRow> {};

// Characters of one, two, three and four bytes, with the line break among them, so that byte,
// UTF-16 and line counts drift apart in the texts made from them.
const std::vector<std::string> kCharacters = {"a", "b", " ", "\n", "é", "中", "文", "😀", "Z"};

std::string RandomText(std::mt19937& random, std::size_t characters) {
  std::string text;
  for (std::size_t i = 0; i < characters; ++i) text += kCharacters[random() % kCharacters.size()];
  return text;
}

// A character start of `text`, drawn at random.
std::size_t RandomBoundary(std::mt19937& random, const std::string& text) {
  // The draw may be the end of the text, where an insert is an append. Inside a character it steps
  // back to the lead byte: in "a中", a draw of 3 goes back to 1. A valid text starts with a lead
  // byte, so the position does not pass below 0.
  std::size_t at = random() % (text.size() + 1);
  while (at < text.size() && IsContinuation(text[at])) --at;
  return at;
}

std::shared_ptr<const SeriesRun> MakeRun(std::vector<std::string> parts, SeriesOperator op,
                                         Integer first, Integer step, Integer count) {
  return std::make_shared<const SeriesRun>(std::move(parts), op, first, step, count);
}

// Makes every line in memory, so it is for short runs. The tests with kLargestCount ask the run
// for single lines instead.
std::vector<std::string> LinesOf(const SeriesRun& run) {
  std::vector<std::string> lines;
  for (Integer line = 0; line < run.Count(); ++line) lines.push_back(run.LineAt(line));
  return lines;
}

TEST_P(RandomEdits, StoreMatchesPlainString) {
  const RandomEditsRow& row = GetParam();
  std::mt19937 random(row.seed);
  TextStore store;
  std::string text;
  // Both runs go in before any edit, so that the edits cut and split them. The second has wide
  // characters and a break inside its fixed parts, so each of its records spans more than one
  // line.
  if (row.startWithRuns) {
    auto first = MakeRun({"ITEM", "-A"}, SeriesOperator::Add, 5, 3, 700);
    auto second = MakeRun({"中文", "é\n", ""}, SeriesOperator::Multiply, -7, 3, 300);
    store.AppendRun(first);
    store.AppendRun(second);
    text = AppendedByRule(AppendedByRule("", LinesOf(*first)), LinesOf(*second));
  }
  // A slice taken from the store beside a plain copy of the same text. Later edits to the store
  // must not change what the slice reads as, which the end of the test checks again.
  struct Held {
    TextSlice slice;
    std::string text;
  };
  std::vector<Held> held;
  for (int edit = 0; edit < row.edits; ++edit) {
    // Of the six kinds, 0 and 1 insert text, 2 cuts, 3 copies, 4 puts a held slice back and 5
    // appends a line. Kind 4 appends too while no slice is held.
    const unsigned kind = random() % 6;
    if (kind == 0 || kind == 1) {
      const std::size_t at = RandomBoundary(random, text);
      // One insert in four may be long, from 0 to longestInsert - 1 characters. The others have 1
      // to 5, much like typing.
      const std::size_t length =
          random() % 4 == 0 ? random() % row.longestInsert : 1 + random() % 5;
      const std::string inserted = RandomText(random, length);
      store.Insert(at, inserted);
      text.insert(at, inserted);
    } else if (kind == 2 || kind == 3) {
      std::size_t begin = RandomBoundary(random, text);
      std::size_t end = RandomBoundary(random, text);
      // The two draws come in either order. Equal ones are left in, so empty cuts and copies are
      // tried as well.
      if (begin > end) std::swap(begin, end);
      if (kind == 2) {
        // The expected text of the slice must be taken before the erase below removes it from
        // `text`.
        held.push_back({store.Cut(begin, end), text.substr(begin, end - begin)});
        text.erase(begin, end - begin);
      } else {
        held.push_back({store.Copy(begin, end), text.substr(begin, end - begin)});
      }
      ASSERT_EQ(held.back().slice.Text(), held.back().text) << "edit " << edit;
      ASSERT_EQ(held.back().slice.Size(), held.back().text.size()) << "edit " << edit;
    } else if (kind == 4 && !held.empty()) {
      const Held& slice = held[random() % held.size()];
      const std::size_t at = RandomBoundary(random, text);
      store.Insert(at, slice.slice);
      text.insert(at, slice.text);
    } else {
      // At least a third of the lines are empty, where the append rule depends most on how the
      // text ends. The others have up to 11 characters and may hold breaks themselves.
      const std::string line = RandomText(random, random() % 3 == 0 ? 0 : random() % 12);
      const std::uint64_t at = store.AppendLine(line);
      // AppendLine gives the offset where the append began, breaks included. It is compared with
      // the size `text` had before the append, so this check must stay above the update of `text`.
      ASSERT_EQ(at, text.size());
      text = AppendedByRule(text, {line});
    }
    // At most eight slices stay held. Dropping the oldest lets go of text that the store or other
    // slices may still share, and the checks that follow would show it if that took away bytes
    // still in use.
    if (held.size() > 8) held.erase(held.begin());
    ASSERT_EQ(store.Size(), text.size()) << "edit " << edit;
    // The size is compared after every edit, but the full comparison reads the whole text many
    // times over, so it runs after every tenth.
    if (edit % 10 == 0) {
      ASSERT_NO_FATAL_FAILURE(ExpectSameText(store, text)) << "edit " << edit;
    }
  }
  ASSERT_NO_FATAL_FAILURE(ExpectSameText(store, text));
  for (const Held& slice : held) EXPECT_EQ(slice.slice.Text(), slice.text);
}

INSTANTIATE_TEST_SUITE_P(Table, RandomEdits,
                         testing::Values(RandomEditsRow{"SmallEdits", 1, 400, 40, false},
                                         RandomEditsRow{"AcrossChunks", 2, 200, 30000, false},
                                         RandomEditsRow{"ManyTypedCharacters", 3, 2000, 8, false},
                                         RandomEditsRow{"OverRuns", 4, 300, 40, true},
                                         RandomEditsRow{"OverRunsAcrossChunks", 5, 150, 20000,
                                                        true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The append rule ---

struct AppendRow {
  // One row of the append rule: the text already in the list, and the lines appended to it.
  const char* name;
  std::string start;  // typed into the list first
  std::vector<std::string> lines;
};

void PrintTo(const AppendRow& row, std::ostream* out) {
  *out << row.name;
}

class AppendRule : public testing::TestWithParam<AppendRow> {};

TEST_P(AppendRule, AppendLineFollowsTheRuleOneLineAtATime) {
  const AppendRow& row = GetParam();
  TextStore store;
  store.Insert(0, row.start);
  std::string expected = row.start;
  for (const auto& line : row.lines) {
    // `expected` still holds the text before this append, so its size is the offset the append
    // must start at.
    EXPECT_EQ(store.AppendLine(line), expected.size());
    expected = AppendedByRule(expected, {line});
  }
  ExpectSameText(store, expected);
}

TEST_P(AppendRule, AppendRunOfTheSameLinesGivesTheSameText) {
  const AppendRow& row = GetParam();
  // A run of identical lines: no flagged cell, the line as its one fixed part.
  for (const auto& line : row.lines) {
    // A new store for each line, so that the run is always appended to row.start itself, open line
    // or not.
    TextStore store;
    store.Insert(0, row.start);
    const auto run = MakeRun({line}, SeriesOperator::Add, 0, 1, 3);
    EXPECT_EQ(store.AppendRun(run), row.start.size());
    ExpectSameText(store, AppendedByRule(row.start, {line, line, line}));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AppendRule,
                         testing::Values(AppendRow{"EmptyList", "", {"A", "B"}},
                                         AppendRow{"AfterBreak", "A\n", {"B", "C"}},
                                         AppendRow{"AfterOpenLine", "A", {"B", "C"}},
                                         AppendRow{"EmptyLineAfterOpenLine", "A", {"B", "", "C"}},
                                         AppendRow{"EmptyLinesOnEmptyList", "", {"", "", "B"}},
                                         AppendRow{
                                             "EmptyLinesAfterEmptyLines", "\n\n", {"", "B", ""}},
                                         AppendRow{"OpenLineAfterEmptyLines", "A\n\nB", {"", ""}},
                                         AppendRow{"LineHoldingBreak", "A", {"B\nC", "D"}},
                                         AppendRow{"LineEndingInBreak", "A", {"B\n", "C"}},
                                         AppendRow{"WideCharacters", "中", {"文字", "😀"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The result is written out here, so it does not lean on the engine's function. After an open
// line, a break goes in before the new line; after a break, it goes in behind it. So "A" becomes
// "A\nB", the empty line adds the break alone, giving "A\nB\n", and "C" then makes "A\nB\nC\n",
// with no blank line.
TEST(AppendRuleExample, EmptyLineAfterOpenLineLeavesEachLineOnItsOwn) {
  TextStore store;
  store.Insert(0, "A");
  for (const char* line : {"B", "", "C"}) store.AppendLine(line);
  EXPECT_EQ(store.Text(0, store.Size()), "A\nB\nC\n");
}

// --- Series runs beside stored text ---

struct RunRow {
  // One row of the run tests: the text before the run, then the arguments of MakeRun.
  const char* name;
  std::string start;
  std::vector<std::string> parts;
  SeriesOperator op;
  Integer first;
  Integer step;
  Integer count;
};

void PrintTo(const RunRow& row, std::ostream* out) {
  *out << row.name;
}

class RunsInStore : public testing::TestWithParam<RunRow> {};

std::string Repeated(std::string_view text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

TEST_P(RunsInStore, EqualsTheLinesAppendedOneByOne) {
  const RunRow& row = GetParam();
  // The same run object is appended twice below. The expected text is made from its lines one at a
  // time, which ties AppendRun to the rule for single lines.
  const auto run = MakeRun(row.parts, row.op, row.first, row.step, row.count);
  TextStore store;
  store.Insert(0, row.start);
  store.AppendRun(run);
  std::string expected = AppendedByRule(row.start, LinesOf(*run));
  ExpectSameText(store, expected);
  // Twice, so that a run follows a run.
  store.AppendRun(run);
  expected = AppendedByRule(expected, LinesOf(*run));
  ExpectSameText(store, expected);
  // The bound does not depend on the number of lines. After "typed", with a first line of 7 bytes,
  // two runs may store 5 + 2 * (7 + 1) = 21 bytes, however many lines they show.
  EXPECT_LE(store.StoredBytes(), row.start.size() + 2 * (run->LineAt(0).size() + 1))
      << "a run costs no stored bytes beyond a break and its first line";
}

TEST_P(RunsInStore, ReadsAndCopiesAnyStretch) {
  const RunRow& row = GetParam();
  const auto run = MakeRun(row.parts, row.op, row.first, row.step, row.count);
  TextStore store;
  store.Insert(0, row.start);
  store.AppendRun(run);
  // The appended tail puts stored text behind the run, so that stretches may begin before the run,
  // inside it or after it.
  store.AppendLine("tail");
  const std::string expected = AppendedByRule(AppendedByRule(row.start, LinesOf(*run)), {"tail"});
  std::mt19937 random(7);
  // Each stretch is read in three ways: as one string, through a shared slice, and piece by piece
  // through Read, whose callback returns true to go on. The fixed seed above repeats the same 200
  // stretches in each run of the test.
  for (int i = 0; i < 200; ++i) {
    std::size_t begin = RandomBoundary(random, expected);
    std::size_t end = RandomBoundary(random, expected);
    if (begin > end) std::swap(begin, end);
    ASSERT_EQ(store.Text(begin, end), expected.substr(begin, end - begin));
    ASSERT_EQ(store.Copy(begin, end).Text(), expected.substr(begin, end - begin));
    std::string read;
    store.Read(begin, end, [&](std::string_view part) {
      read.append(part);
      return true;
    });
    ASSERT_EQ(read, expected.substr(begin, end - begin));
  }
}

// The rows vary how the text before the run ends, the operator, and breaks or wide characters in
// the fixed parts. In WrapAround the values 2147483640, 2147483643 and 2147483646 still fit a
// signed 32-bit number and the next sum does not.
INSTANTIATE_TEST_SUITE_P(
    Table, RunsInStore,
    testing::Values(
        RunRow{"WorkedExample", "", {"ITEM", "-A"}, SeriesOperator::Add, 5, 3, 40},
        RunRow{"AfterOpenLine", "typed", {"ITEM", "-A"}, SeriesOperator::Add, 5, 3, 40},
        RunRow{"AfterBreak", "typed\n", {"ITEM", "-A"}, SeriesOperator::Add, 5, 3, 40},
        RunRow{"WrapAround", "", {"x", ""}, SeriesOperator::Add, 2147483640, 3, 20},
        RunRow{"Subtract", "", {"", "-", ""}, SeriesOperator::Subtract, 100, 7, 40},
        RunRow{"Multiply", "", {"m", "."}, SeriesOperator::Multiply, 3, 3, 40},
        RunRow{"DivideToZero", "", {"d", ""}, SeriesOperator::Divide, 1000, 2, 20},
        RunRow{"DivideCycle", "", {"", ""}, SeriesOperator::Divide, -1, -1, 9},
        RunRow{"WideFixedParts", "中", {"中文", "😀é"}, SeriesOperator::Add, -5, 1, 30},
        RunRow{"BreakInFixedPart", "A", {"a\nb", "c\n", "d"}, SeriesOperator::Add, 0, 11, 30},
        RunRow{"LineEndingInBreakAfterOpenLine", "A", {"a", "\n"}, SeriesOperator::Add, 0, 1, 5},
        RunRow{"NoCellSelected", "A", {"same"}, SeriesOperator::Add, 0, 1, 4},
        RunRow{"EmptyLinesAfterOpenLine", "A", {""}, SeriesOperator::Add, 0, 1, 4},
        RunRow{"OneLineAfterOpenLine", "A", {"ITEM", "-A"}, SeriesOperator::Add, 5, 3, 1},
        RunRow{"OneEmptyLineAfterOpenLine", "A", {""}, SeriesOperator::Add, 5, 3, 1},
        // Fixed parts longer than the distance between their marks, with characters and breaks
        // cut by the marks.
        RunRow{"LongFixedParts",
               "A",
               {Repeated("中a😀\n", 3000), Repeated("é", 5000), Repeated("x\n", 4097)},
               SeriesOperator::Multiply,
               -7,
               3,
               4},
        RunRow{"LongLineWithoutBreaks",
               "",
               {Repeated("ab", 10000), Repeated("😀", 2500)},
               SeriesOperator::Add,
               2147483646,
               1,
               3}),
    [](const auto& info) { return std::string(info.param.name); });

// The longest run an Integer can count. Making its lines one by one is out of the question, so the
// tests that use it depend on positions being worked out from the run.
constexpr Integer kLargestCount = std::numeric_limits<Integer>::max();

TEST(LargestRun, PositionsAreComputedNotCounted) {
  const auto run = MakeRun({"ITEM", "-A"}, SeriesOperator::Add, 5, 3, kLargestCount);
  TextStore store(std::uint64_t{1} << 30);
  store.AppendRun(run);
  // BytesBefore counts the bytes of the lines without their breaks, so one is added for each line.
  // The store is empty before the run, so every line has its break behind it.
  const std::uint64_t records = run->BytesBefore(kLargestCount) + std::uint64_t(kLargestCount);
  EXPECT_EQ(store.Size(), records);
  // The break after the last record opens one more line, an empty one, which the end of the test
  // reads at index kLargestCount.
  EXPECT_EQ(store.LineCount(), std::uint64_t(kLargestCount) + 1);
  EXPECT_EQ(store.Counts().utf16, records);
  // Lines at both ends and far inside. An offset of 2 or 3 into a line falls within "ITEM",
  // whatever number the line holds, and as the text is all ASCII, UTF-16 positions equal byte
  // offsets.
  for (const Integer line : {0, 1, 1000000, 2000000000, kLargestCount - 1}) {
    const std::uint64_t start = run->BytesBefore(line) + std::uint64_t(line);
    EXPECT_EQ(store.LineStart(line), start) << line;
    EXPECT_EQ(store.Line(line), run->LineAt(line)) << line;
    EXPECT_EQ(store.LineOf(start + 3), std::uint64_t(line)) << line;
    EXPECT_EQ(store.Utf16Before(start + 3), start + 3) << line;
    EXPECT_EQ(store.OffsetAtUtf16(start + 2), start + 2) << line;
  }
  EXPECT_EQ(store.Line(kLargestCount), "");
}

TEST(LargestRun, MakingAllOfItRaisesOutOfMemoryAndKeepsTheText) {
  const auto run = MakeRun({"ITEM", "-A"}, SeriesOperator::Add, 5, 3, kLargestCount);
  TextStore store(std::uint64_t{1} << 30);
  store.Insert(0, "typed");
  store.AppendRun(run);
  const std::uint64_t size = store.Size();
  // Asking for the whole text must raise, not try to build it, and must leave the store as it was:
  // the size and the lines around the join are compared afterwards.
  EXPECT_THROW(store.Text(0, store.Size()), engine::EOutOfMemory);
  EXPECT_THROW(store.Copy(0, store.Size()).Text(), engine::EOutOfMemory);
  EXPECT_EQ(store.Size(), size);
  EXPECT_EQ(store.Line(0), "typed");
  EXPECT_EQ(store.Line(1), run->LineAt(0));
}

TEST(RunEdits, TypingIntoTheMiddleSplitsTheRun) {
  const auto run = MakeRun({"ITEM", "-A"}, SeriesOperator::Add, 5, 3, kLargestCount);
  TextStore store;
  store.AppendRun(run);
  const std::uint64_t line = 1500000000;
  // Four bytes into the line is right after "ITEM", between the fixed part and the number.
  const std::uint64_t at = store.LineStart(line) + 4;
  store.Insert(at, "中");
  std::string expected = run->LineAt(Integer(line));
  expected.insert(4, "中");
  EXPECT_EQ(store.Line(line), expected);
  EXPECT_EQ(store.Line(line - 1), run->LineAt(Integer(line - 1)));
  EXPECT_EQ(store.Line(line + 1), run->LineAt(Integer(line + 1)));
  EXPECT_EQ(store.LineCount(), std::uint64_t(kLargestCount) + 1);
  // Everything before the insert is ASCII, so `at` bytes are also `at` units. "中" adds three bytes
  // but one unit, which puts offset at + 3 at unit at + 1; an offset inside the character counts
  // from its start.
  EXPECT_EQ(store.Utf16Before(at + 3), at + 1);
  EXPECT_EQ(store.Utf16Before(at + 1), at) << "inside the character";
  EXPECT_EQ(store.OffsetAtUtf16(at + 1), at + 3);
  // A break at the start of a line leaves an empty line in its place and moves the run's own line
  // one further down.
  store.Insert(store.LineStart(line + 1), "\n");
  EXPECT_EQ(store.Line(line + 1), "");
  EXPECT_EQ(store.Line(line + 2), run->LineAt(Integer(line + 1)));
  EXPECT_EQ(store.StoredBytes() < 64 * 1024, true) << "nothing of the run is made to store";
}

TEST(RunEdits, CutAcrossARunBoundaryAndPutBack) {
  const auto first = MakeRun({"ITEM", "-A"}, SeriesOperator::Add, 5, 3, 50);
  const auto second = MakeRun({"中", ""}, SeriesOperator::Subtract, 0, 9, 50);
  TextStore store;
  store.AppendRun(first);
  store.AppendRun(second);
  const std::string expected =
      AppendedByRule(AppendedByRule("", LinesOf(*first)), LinesOf(*second));
  const std::uint64_t begin = store.LineStart(45) + 2;
  const std::uint64_t end = store.LineStart(55) + 3;
  TextSlice slice = store.Cut(begin, end);
  EXPECT_EQ(slice.Text(), expected.substr(begin, end - begin));
  std::string remaining = expected;
  remaining.erase(begin, end - begin);
  ExpectSameText(store, remaining);
  store.Insert(begin, slice);
  ExpectSameText(store, expected);
  // Putting a slice in does not use it up: the same one goes in a second time, now at the start.
  store.Insert(0, slice);
  ExpectSameText(store, expected.substr(begin, end - begin) + expected);
}

TEST(Slices, PuttingBackMakesNoBytesAndReadStopsWhenAsked) {
  const auto run = MakeRun({"ITEM", "-A"}, SeriesOperator::Add, 5, 3, 1000);
  TextStore store;
  store.Insert(0, std::string(40000, 'a'));
  store.AppendRun(run);
  // Leaves out ten bytes at each end, so the slice begins inside stored text and ends inside the
  // run.
  const TextSlice slice = store.Copy(10, store.Size() - 10);
  const std::uint64_t stored = store.StoredBytes();
  store.Insert(20000, slice);
  store.Insert(store.Size(), slice);
  // The slice goes in twice, once into the middle of stored text and once at the end, and both
  // share what the store already holds.
  EXPECT_EQ(store.StoredBytes(), stored);
  int stretches = 0;
  // The callback returns false on its third call. A count of exactly 3 shows that Read makes no
  // further call after that.
  store.Read(0, store.Size(), [&](std::string_view) { return ++stretches < 3; });
  EXPECT_EQ(stretches, 3);
  TextSlice joined = store.Copy(0, 5);
  joined.Append(store.Copy(40000, 40010));
  EXPECT_EQ(joined.Text(), "aaaaa" + store.Text(40000, 40010));
  EXPECT_EQ(joined.Size(), 15u);
}

// Blocks from elsewhere go in as they are: the text reads as their bytes, lines and all, edits
// inside them work as anywhere, and the bytes are stored once.
TEST(Slices, OfBlocksReadAndEditAsTheirBytes) {
  std::vector<std::string> blocks;
  std::string whole;
  for (int block = 0; block < 5; ++block) {
    std::string bytes;
    // Each round adds 5 bytes, the digits and 7 more, which is at most 20 for up to eight digits.
    // A block therefore stays within kChunkBytes.
    while (bytes.size() + 20 < kChunkBytes)
      bytes += "line " + std::to_string(bytes.size()) + "\n中文";
    blocks.push_back(bytes);
    whole += bytes;
  }
  // An empty block among the others must add nothing to the text, so `whole` is left as it is.
  blocks.insert(blocks.begin() + 2, std::string());
  TextStore store;
  store.Insert(0, "before  after");
  const TextSlice slice = store.SliceOf(blocks);
  EXPECT_EQ(slice.Text(), whole);
  EXPECT_EQ(slice.Counts().breaks,
            static_cast<std::uint64_t>(std::count(whole.begin(), whole.end(), '\n')));
  // Offset 7 lies between the two spaces of "before  after", so stored text stands on both sides
  // of the blocks.
  store.Insert(7, slice);
  std::string expected = "before " + whole + " after";
  ExpectSameText(store, expected);
  EXPECT_EQ(store.StoredBytes(), expected.size());
  // Edits at characters' starts, inside the blocks and across them.
  const auto characterStart = [&](std::size_t at) {
    while (IsContinuation(expected[at])) ++at;
    return at;
  };
  // A little past the first block's length into the inserted text. Unlike RandomBoundary,
  // characterStart moves forward to the next character.
  const std::size_t typedAt = characterStart(7 + kChunkBytes + 3);
  store.Insert(typedAt, "typed");
  expected.insert(typedAt, "typed");
  // Taken after the typed text has gone into `expected`, so that both offsets fit the current
  // text. The cut is two chunks long and thus crosses from block to block.
  const std::size_t cutFrom = characterStart(100);
  const std::size_t cutTo = characterStart(cutFrom + 2 * kChunkBytes);
  store.Cut(cutFrom, cutTo);
  expected.erase(cutFrom, cutTo - cutFrom);
  ExpectSameText(store, expected);
}

TEST(Capacity, BlocksBeyondItRaiseAndChargeNothing) {
  TextStore store(3 * kChunkBytes);
  store.Insert(0, "typed");
  const std::vector<std::string> blocks(4, std::string(kChunkBytes, 'b'));
  // Four full blocks cannot fit in room for three. The blocks that would have fitted must not stay
  // charged either: the 5 bytes of "typed" are all that is stored afterwards.
  EXPECT_THROW(store.SliceOf(blocks), engine::EOutOfMemory);
  EXPECT_EQ(store.StoredBytes(), 5u);
  EXPECT_EQ(store.Text(0, store.Size()), "typed");
  // What fits is taken, and held by the slice until the text holds it.
  TextSlice slice = store.SliceOf({std::string(kChunkBytes, 'c'), "d"});
  EXPECT_EQ(store.StoredBytes(), 5 + kChunkBytes + 1);
  store.Insert(5, slice);
  // Once the text holds the blocks, dropping the slice must neither free their bytes nor count
  // them again.
  slice = TextSlice();
  EXPECT_EQ(store.StoredBytes(), 5 + kChunkBytes + 1);
}

// --- Capacity ---

TEST(Capacity, InsertBeyondItRaisesAndKeepsTheText) {
  TextStore store(1000);
  store.Insert(0, std::string(900, 'a'));
  store.Insert(450, "typed");
  const std::string before = store.Text(0, store.Size());
  // 905 of the 1000 bytes are in use, so 200 more do not fit, neither in the middle of the text
  // nor at its end.
  EXPECT_THROW(store.Insert(10, std::string(200, 'b')), engine::EOutOfMemory);
  EXPECT_THROW(store.Insert(store.Size(), std::string(200, 'b')), engine::EOutOfMemory);
  EXPECT_EQ(store.Text(0, store.Size()), before);
  EXPECT_LE(store.StoredBytes(), store.Capacity());
}

TEST(Capacity, AppendBeyondItRaisesAndKeepsTheLinesThatFit) {
  TextStore store(100);
  store.Insert(0, "typed");
  int appended = 0;
  EXPECT_THROW(
      {
        while (true) {
          // Each append after an open line costs 8 bytes, a break and the 7 of the line. 5 + 8 *
          // 11 = 93 fits in 100 and a twelfth line does not, so the loop ends by the exception.
          store.AppendLine("ITEM8-A");
          ++appended;
        }
      },
      engine::EOutOfMemory);
  std::string expected = "typed";
  for (int i = 0; i < appended; ++i) expected = AppendedByRule(expected, {"ITEM8-A"});
  EXPECT_EQ(store.Text(0, store.Size()), expected);
  EXPECT_GT(appended, 8);
  EXPECT_LE(store.StoredBytes(), 100u);
}

// An edit at the end that fits the room left is taken, whatever holds the text before it: the
// last line typed, or a piece that the history shares after an undo and a redo.
struct EndEditRow {
  const char* name;
  bool shared;  // the text's piece is held by a slice too
  bool typing;  // typed at the end, else a line appended
  const char* expected;
};

void PrintTo(const EndEditRow& row, std::ostream* out) {
  *out << row.name;
}

class EditAtTheEnd : public testing::TestWithParam<EndEditRow> {};

TEST_P(EditAtTheEnd, TakesTheLastByteOfRoom) {
  const EndEditRow& row = GetParam();
  TextStore store(8);
  store.Insert(0, "abcdefg");
  // Cutting the text and putting it back makes it a piece that a slice shares, not text just
  // typed. Dropping `held` below leaves the text as its one holder, for the rows that are not
  // shared.
  TextSlice held = store.Cut(0, 7);
  store.Insert(0, held);
  if (!row.shared) held = TextSlice();
  const auto edit = [&] {
    if (row.typing) {
      store.Insert(store.Size(), "x");
    } else {
      // After the open line "abcdefg", an empty line adds its break alone, so either edit takes
      // exactly the one byte left of the eight.
      store.AppendLine("");
    }
  };
  ASSERT_NO_THROW(edit());
  EXPECT_EQ(store.Text(0, store.Size()), row.expected);
  EXPECT_EQ(store.StoredBytes(), 8u);
  // With all eight bytes taken, the same edit must raise and leave the text as the first one made
  // it.
  EXPECT_THROW(edit(), engine::EOutOfMemory);
  EXPECT_EQ(store.Text(0, store.Size()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditAtTheEnd,
    testing::Values(EndEditRow{"LineAfterAPiece", false, false, "abcdefg\n"},
                    EndEditRow{"LineAfterASharedPiece", true, false, "abcdefg\n"},
                    EndEditRow{"TypingAfterAPiece", false, true, "abcdefgx"},
                    EndEditRow{"TypingAfterASharedPiece", true, true, "abcdefgx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Capacity, CutTextGivesItsBytesBackWhenNothingHoldsIt) {
  TextStore store(100000);
  store.Insert(0, std::string(50000, 'a'));
  EXPECT_EQ(store.StoredBytes(), 50000u);
  { TextSlice slice = store.Cut(0, 50000); }
  EXPECT_EQ(store.StoredBytes(), 0u);
  // This fits because the cut gave its bytes back: 50000 and 90000 together would pass the
  // capacity of 100000.
  store.Insert(0, std::string(90000, 'b'));
  EXPECT_EQ(store.Size(), 90000u);
}

TEST(Capacity, ManyTypedEditsKeepTheStoreCompact) {
  TextStore store;
  std::mt19937 random(11);
  for (int line = 0; line < 20000; ++line) store.AppendLine("ITEM" + std::to_string(line));
  for (int i = 0; i < 3000; ++i) {
    // The text is ASCII throughout, so any offset is the start of a character.
    const std::uint64_t at = random() % (store.Size() + 1);
    if (i % 3 == 0) {
      store.Cut(at, std::min(store.Size(), at + 3));
    } else {
      store.Insert(at, "x");
    }
  }
  // The lines come to 188890 bytes and the edits change that by about a thousand. At 187890 bytes
  // the bounds are 316056 stored bytes and 53 pieces, far fewer than 3000 scattered edits would
  // leave without merging.
  EXPECT_LE(store.StoredBytes(), store.Size() / 3 * 4 + 64 * 1024);
  EXPECT_LE(store.PieceCount(), store.Size() / 4096 + 8) << "small pieces are merged";
}

// --- The edit history ---

// Types `text` at `at` the way the widget records it.
void Type(TextStore& store, EditHistory& history, std::uint64_t at, const std::string& text) {
  // The history does not edit the text here: the edit is made first and then recorded. Record
  // takes the position, the text removed, the number of bytes put in, and whether the edit may
  // join the step before it.
  store.Insert(at, text);
  history.Record(at, TextSlice(), text.size(), true);
}

TEST(History, TypingMergesIntoOneStep) {
  TextStore store;
  EditHistory history;
  // Not recorded, so no undo reaches it.
  store.Insert(0, "start ");
  Type(store, history, 6, "a");
  Type(store, history, 7, "b");
  Type(store, history, 8, "c");
  EXPECT_EQ(store.Text(0, store.Size()), "start abc");
  const EditedRange range = history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "start ");
  // The undo took three characters out and put nothing back, so the range is empty and lies where
  // they were.
  EXPECT_EQ(range.begin, 6u);
  EXPECT_EQ(range.end, 6u);
  EXPECT_FALSE(history.CanUndo());
  history.Redo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "start abc");
}

TEST(History, TypingElsewhereOrAfterCloseStepStartsAStep) {
  TextStore store;
  EditHistory history;
  Type(store, history, 0, "a");
  Type(store, history, 1, "b");
  // The last typed character ended at 2, so typing at 0 starts a step, and typing at 3 after it
  // starts another. With CloseStep before "e", the steps are "ab", "c", "d" and "e", undone in the
  // opposite order.
  Type(store, history, 0, "c");  // not at the next position
  Type(store, history, 3, "d");
  history.CloseStep();
  Type(store, history, 4, "e");
  EXPECT_EQ(store.Text(0, store.Size()), "cabde");
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "cabd");
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "cab");
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "ab");
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "");
  EXPECT_FALSE(history.CanUndo());
}

// Typed text goes on from a step that ended by putting text in, whatever that step was, as long
// as nothing else was put in since; never from a line break or a deletion.
TEST(History, TypingGoesOnFromTheTextTheLastStepPutIn) {
  TextStore store;
  EditHistory history;
  store.Insert(0, "one two");
  // A paste over "two": a step that typing may go on from.
  TextSlice selection = store.Cut(4, 7);
  store.Insert(4, "three");
  history.Record(4, std::move(selection), 5, false, true);
  // The paste put five bytes in at 4 and so ended at 9, where the typing goes on. Paste and typing
  // are one step: a single undo takes out "three!?" and puts "two" back.
  Type(store, history, 9, "!");
  Type(store, history, 10, "?");
  EXPECT_EQ(store.Text(0, store.Size()), "one three!?");
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "one two");
  EXPECT_FALSE(history.CanUndo());
}

TEST(History, TypingAfterALineBreakOrOtherTextStartsAStep) {
  TextStore store;
  EditHistory history;
  store.Insert(0, "ab\n");
  history.Record(0, TextSlice(), 3, false, false);  // ends with a line break
  Type(store, history, 3, "c");
  Type(store, history, 4, "d");
  // One byte at the start moves the end of "d" from 5 to 6. Typing "e" there touches "d", but the
  // last text put in was "x", so "e" gets a step of its own and four undos are needed.
  store.Insert(0, "x");  // something else put in, elsewhere
  history.Record(0, TextSlice(), 1, false, true);
  Type(store, history, 6, "e");  // where "d" ended: the last insertion is not its step's
  EXPECT_EQ(store.Text(0, store.Size()), "xab\ncde");
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "xab\ncd");
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "ab\ncd");
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "ab\n");
  history.Undo(store);
  EXPECT_FALSE(history.CanUndo());
}

// An undone deletion put nothing in: typing after it goes on from the step before, and the redo
// of that step keeps where typing goes on.
TEST(History, TypingGoesOnAcrossAnUndoneDeletion) {
  TextStore store;
  EditHistory history;
  Type(store, history, 0, "a");
  Type(store, history, 1, "b");
  history.Record(1, store.Cut(1, 2), 0, true);  // Backspace
  // Brings "b" back, so the text ends at 2 again, where "c" is typed. It joins the step of "a" and
  // "b", and the next undo empties the text.
  history.Undo(store);
  Type(store, history, 2, "c");
  EXPECT_EQ(store.Text(0, store.Size()), "abc");
  history.Undo(store);
  EXPECT_TRUE(store.Empty());
  history.Redo(store);
  Type(store, history, 3, "d");
  history.Undo(store);
  EXPECT_TRUE(store.Empty());
  EXPECT_FALSE(history.CanUndo());
}

TEST(History, UndoAndRedoOfACutRoundTrip) {
  TextStore store;
  EditHistory history;
  store.Insert(0, "one two three");
  // Takes " two" out of "one two three" and leaves "one three"; the "-" recorded next makes "one-
  // three".
  TextSlice cut = store.Cut(3, 7);
  history.Record(3, std::move(cut), 0, false);
  store.Insert(3, "-");
  history.Record(3, TextSlice(), 1, true);
  EXPECT_EQ(store.Text(0, store.Size()), "one- three");
  for (int round = 0; round < 3; ++round) {
    // The first undo removes the "-" and puts nothing back, so its range ends at 3. The second
    // puts back four bytes, from 3 to 7. The rounds repeat this to show that undo and redo leave
    // the steps usable.
    EXPECT_EQ(history.Undo(store).end, 3u);
    EXPECT_EQ(history.Undo(store).end, 7u);
    EXPECT_EQ(store.Text(0, store.Size()), "one two three");
    history.Redo(store);
    history.Redo(store);
    EXPECT_EQ(store.Text(0, store.Size()), "one- three");
  }
  EXPECT_FALSE(history.CanRedo());
}

// The output list records a series output's appends, lines and runs, as one step once they are
// made.
TEST(History, AnAppendOfRunsAndLinesIsOneStep) {
  const auto run = MakeRun({"ITEM", "-A"}, SeriesOperator::Add, 5, 3, kLargestCount);
  TextStore store;
  EditHistory history;
  Type(store, history, 0, "typed");
  // Ends the typing step, so that the appends are undone apart from "typed".
  history.CloseStep();
  const std::uint64_t appendStart = store.Size();
  for (const std::string line : {"x", "y"}) store.AppendLine(line);
  store.AppendRun(run);
  history.Record(appendStart, TextSlice(), store.Size() - appendStart, false);
  history.CloseStep();
  const std::uint64_t size = store.Size();
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "typed");
  history.Redo(store);
  EXPECT_EQ(store.Size(), size);
  EXPECT_EQ(store.Line(3), run->LineAt(0));
  EXPECT_EQ(store.Line(store.LineCount() - 1), run->LineAt(kLargestCount - 1));
  history.Undo(store);
  history.Undo(store);
  EXPECT_TRUE(store.Empty());
}

TEST(History, DropOldestGivesMemoryBack) {
  TextStore store;
  EditHistory history;
  store.Insert(0, std::string(30000, 'a'));
  store.Insert(30000, std::string(30000, 'b'));
  history.Record(0, store.Cut(0, 30000), 0, false);
  // The first cut moved the b's to offset 0. The text is now empty, and the two steps alone keep
  // the 60000 bytes, so each dropped step gives back 30000.
  history.Record(0, store.Cut(0, 30000), 0, false);
  EXPECT_EQ(store.StoredBytes(), 60000u);
  EXPECT_TRUE(history.DropOldest());
  EXPECT_EQ(store.StoredBytes(), 30000u);
  EXPECT_TRUE(history.DropOldest());
  EXPECT_EQ(store.StoredBytes(), 0u);
  EXPECT_FALSE(history.DropOldest());
  EXPECT_FALSE(history.CanUndo());
}

// What the history says it alone keeps is what forgetting it gives back: cuts of whole and of
// partly kept chunks, typing, and slices the text shares.
TEST(History, BytesKeptOnlyHereAreWhatForgettingGivesBack) {
  TextStore store;
  EditHistory history;
  store.Insert(0, std::string(30000, 'a'));
  store.Insert(30000, std::string(30000, 'b'));
  history.Record(0, store.Cut(0, 30000), 0, false);  // a whole chunk, the history's alone
  history.Record(10, store.Cut(10, 20), 0, false);   // part of a chunk the text still holds
  TextSlice cut = store.Cut(100, 200);
  // The copy must be made before the slice is moved into the history. The bytes it holds outlive
  // the history and must not count as kept there alone.
  const TextSlice clipboard = cut;  // held by the clipboard as well
  history.Record(100, std::move(cut), 0, false);
  Type(store, history, 0, "typed");  // keeps nothing to put back
  // Both figures are read before Clear, as the drop in stored bytes is compared with them. The cut
  // a's make at least 30000, and the text still holds bytes of its own, which keeps the figure
  // below the total.
  const std::uint64_t kept = history.BytesKeptOnlyHere();
  const std::uint64_t stored = store.StoredBytes();
  EXPECT_GE(kept, 30000u);
  EXPECT_LT(kept, stored);
  history.Clear();
  EXPECT_EQ(store.StoredBytes(), stored - kept);
  EXPECT_EQ(history.BytesKeptOnlyHere(), 0u);
}

// Deletes [begin, end) the way the widget records a typed Backspace or Delete.
void Delete(TextStore& store, EditHistory& history, std::uint64_t begin, std::uint64_t end) {
  // Cut makes the deletion and hands the removed text to Record. Nothing is put in, so the length
  // is 0, and the last argument lets neighbouring deletions join into one step.
  history.Record(begin, store.Cut(begin, end), 0, true);
}

TEST(History, BackspacesAndDeletesMergeIntoOneStep) {
  TextStore store;
  EditHistory history;
  store.Insert(0, "abcdef中");
  // Backspaces run towards the start, each ending where the last one began. The deletes further
  // down stay at offset 4 while the text closes up to them.
  Delete(store, history, 3, 4);  // Backspace after d
  Delete(store, history, 2, 3);  // Backspace after c
  EXPECT_EQ(store.Text(0, store.Size()), "abef中");
  history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "abcdef中");
  history.CloseStep();
  Delete(store, history, 4, 5);  // Delete before e
  Delete(store, history, 4, 5);  // Delete before f
  Delete(store, history, 4, 7);  // Delete before 中
  EXPECT_EQ(store.Text(0, store.Size()), "abcd");
  const EditedRange range = history.Undo(store);
  EXPECT_EQ(store.Text(0, store.Size()), "abcdef中");
  EXPECT_EQ(range.begin, 4u);
  // The undo puts back "ef中", five bytes from 4 to 9, as "中" takes three of them.
  EXPECT_EQ(range.end, 9u);
  EXPECT_FALSE(history.CanUndo());
}

TEST(History, ANewEditClearsTheRedoSteps) {
  TextStore store;
  EditHistory history;
  Type(store, history, 0, "a");
  history.Undo(store);
  EXPECT_TRUE(history.CanRedo());
  // The undone "a" can no longer be redone once another edit is recorded in its place.
  Type(store, history, 0, "b");
  EXPECT_FALSE(history.CanRedo());
}

// --- The capacity rule ---

struct CapacityRow {
  // One row of the capacity rule: what is known of the machine's memory, and the capacity in bytes
  // that must follow. Empty braces stand for a figure that is not known.
  const char* name;
  MemoryFacts facts;
  std::uint64_t expected;
};

void PrintTo(const CapacityRow& row, std::ostream* out) {
  *out << row.name;
}

class CapacityRule : public testing::TestWithParam<CapacityRow> {};

TEST_P(CapacityRule, TakesTheSmallestBound) {
  EXPECT_EQ(OutputListCapacity(GetParam().facts), GetParam().expected);
}

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The figures, in GiB: 20 / 4 = 5; 24 / 8 = 3 when the available memory is unknown; (7 - 2) / 5 =
// 1, which is below 23 / 4. With 2 used of a limit of 1, the result must be 0 and not an unsigned
// difference that wraps round to a huge number. With the limit alone known, 10 / 5 = 2.
INSTANTIATE_TEST_SUITE_P(
    Table, CapacityRule,
    testing::Values(
        CapacityRow{"NothingKnown", MemoryFacts{}, kDefaultCapacity},
        CapacityRow{"QuarterOfAvailableMemory", MemoryFacts{24 * kGiB, 20 * kGiB, {}, 0}, 5 * kGiB},
        CapacityRow{"EighthOfMemoryWhenAvailableUnknown", MemoryFacts{24 * kGiB, {}, {}, 0},
                    3 * kGiB},
        CapacityRow{"FifthOfAddressSpaceLeft",
                    MemoryFacts{24 * kGiB, 23 * kGiB, 7 * kGiB, 2 * kGiB}, kGiB},
        CapacityRow{"AddressSpaceUsedUp", MemoryFacts{24 * kGiB, 23 * kGiB, kGiB, 2 * kGiB}, 0},
        CapacityRow{"OnlyTheLimitKnown", MemoryFacts{{}, {}, 10 * kGiB, 0}, 2 * kGiB}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CapacityRuleOnThisMachine, IsBelowTheMachinesMemory) {
  const MemoryFacts facts = ReadMemoryFacts();
  // Reads the machine the test runs on, so bounds are checked and not exact values. The test stops
  // here if the total cannot be read, because it is dereferenced below.
  ASSERT_TRUE(facts.memoryTotal.has_value());
  EXPECT_GT(facts.addressSpaceUsed, 0u);
  const std::uint64_t capacity = OutputListCapacity(facts);
  EXPECT_GT(capacity, 0u);
  EXPECT_LE(capacity, *facts.memoryTotal / 4);
  // The available memory may be unknown, and then the quarter of the total above is the bound that
  // is checked.
  if (facts.memoryAvailable) {
    EXPECT_LE(capacity, *facts.memoryAvailable / 4);
  }
}

}  // namespace
}  // namespace output_list
