// seriesgen-cli as a user runs it: a table of invocations with what each writes on standard
// output and standard error and how it exits, output to a full disk, and a reader that closes
// its end early.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/tests/program_run.h"

namespace {

using cli_test::ProgramRun;
using cli_test::RunProgram;

// One row of the tables below. The rows fill it by position, in the order name, arguments, out,
// err, status, so members that swap places would quietly swap the meaning of out and err, which
// are both strings, in every row. Everything after the arguments is an expectation that the test
// compares exactly.
struct InvocationCase {
  // The lambda that closes each table turns this into the last part of the test's name. GoogleTest
  // therefore needs it to be unique within its table and made of letters, digits and underscores
  // only.
  const char* name;
  // One element for each argument, without the program's own name: NoArguments passes an empty
  // list. Blanks and empty strings count as typed, so " 4" and " | " with step 1 must give "5 | ",
  // and an "" among the cells still takes up a cell number.
  std::vector<std::string> arguments;
  // The whole of standard output, the last line's "\n" included. It is empty for a failure before
  // the first line, and also for a count of zero or less, which is a success with nothing to
  // write.
  std::string out;
  // The whole of standard error, empty on success. The program's Report puts "seriesgen-cli: "
  // before each message and "\n" after it. Messages from the engine also get a "." when their last
  // character is greater than ".", so "value" is expected as "value.", while a usage error ends
  // with kUsage instead.
  std::string err;
  // 0 on success, 1 when the series or its output fails, 2 when the command line itself is wrong.
  // The texts of start, step and count are not part of that last check: "--start abc" is expected
  // to end with 1, "--cell x" with 2. The numbers repeat the program's kFailed and kUsageError, so
  // a change there must be made here as well.
  int status;
};

// Empty because a row needs no set-up: each one runs the program afresh. The tables Series,
// Faults, Usage and OptionTexts all attach to this one suite, and their prefix keeps their tests
// apart, as in Series/Invocation.WritesAndExitsAsExpected/Divide.
class Invocation : public testing::TestWithParam<InvocationCase> {};

// The single body behind every row of the four tables. A new case is a new row, and a new check
// here applies to all of them at once.
TEST_P(Invocation, WritesAndExitsAsExpected) {
  const InvocationCase& row = GetParam();
  const ProgramRun run = RunProgram(row.arguments);
  // These are EXPECT and not ASSERT so that one run reports every difference: when the output is
  // not as expected, the text on standard error often tells why.
  EXPECT_EQ(run.out, row.out);
  EXPECT_EQ(run.err, row.err);
  EXPECT_EQ(run.status, row.status);
  // A program ended by a signal has no exit status of its own, so a crash is caught here rather
  // than left to whatever status then holds. Only EarlyClose below expects a signal.
  EXPECT_EQ(run.signal, 0);
}

// What Run hands to Report after the reason, for the usage and for usage errors alike, together
// with the line break Report adds. It is a std::string because the tables append it with "+",
// which two string literals do not allow.
const std::string kUsage = " (see seriesgen-cli --help)\n";

// The first line shows the start after one step, not the start itself: 5 with step 3 gives 8, 11,
// 14. Values are signed 32-bit patterns: 0XFFFFFFFF is a step of -1, so X1f, which is 31, gives
// 30, 29, 28, and 65536 * 65536 is 2^32, whose low 32 bits are 0. Division drops the fraction
// towards zero: -7 by 2 gives -3, -1, 0, 0. In the third-row case cell 13 holds "x", which --start
// 0 replaces, so the lines carry 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Series, Invocation,
    testing::Values(
        InvocationCase{"WorkedExample",
                       {"--cell", "2", "--operator", "+", "--step", "3", "--count", "3", "--",
                        "ITEM", "5", "-A"},
                       "ITEM8-A\nITEM11-A\nITEM14-A\n",
                       "",
                       0},
        InvocationCase{"ShortOptions",
                       {"-c", "2", "-o", "+", "-s", "3", "-n", "2", "--", "ITEM", "5", "-A"},
                       "ITEM8-A\nITEM11-A\n",
                       "",
                       0},
        InvocationCase{
            "Subtract", {"-c1", "-o-", "-s4", "-n4", "--start", "10"}, "6\n2\n-2\n-6\n", "", 0},
        InvocationCase{
            "Multiply", {"-c1", "-o*", "-s3", "-n4", "--start", "2"}, "6\n18\n54\n162\n", "", 0},
        InvocationCase{"MultiplyOddStepLong",
                       {"-c1", "-o*", "-s-3", "-n6", "--start", "-5"},
                       "15\n-45\n135\n-405\n1215\n-3645\n",
                       "",
                       0},
        InvocationCase{
            "Divide", {"-c1", "-o/", "-s3", "-n4", "--start", "100"}, "33\n11\n3\n1\n", "", 0},
        InvocationCase{
            "DivideNegative", {"-c1", "-o/", "-s2", "-n4", "--start=-7"}, "-3\n-1\n0\n0\n", "", 0},
        InvocationCase{"HexadecimalTexts",
                       {"-c1", "-o+", "-s", "0x2", "-n", " $2", "--start", "$10"},
                       "18\n20\n",
                       "",
                       0},
        InvocationCase{"HexadecimalPatternsAreSigned",
                       {"-c1", "-o+", "-s", "0XFFFFFFFF", "-n", "x3", "--start", "X1f"},
                       "30\n29\n28\n",
                       "",
                       0},
        InvocationCase{"AddWrapsAround",
                       {"-c1", "-o+", "-s1", "-n2", "--start", "2147483647"},
                       "-2147483648\n-2147483647\n",
                       "",
                       0},
        InvocationCase{"SubtractWrapsAround",
                       {"-c1", "-o-", "-s1", "-n1", "--start", "-2147483648"},
                       "2147483647\n",
                       "",
                       0},
        InvocationCase{"MultiplyKeepsTheLow32Bits",
                       {"-c1", "-o*", "-s65536", "-n2", "--start", "65536"},
                       "0\n0\n",
                       "",
                       0},
        InvocationCase{"StartIsTheCellsOwnText",
                       {"-c2", "-o+", "-s1", "-n2", "--", "a", "7", "b"},
                       "a8b\na9b\n",
                       "",
                       0},
        InvocationCase{"EmptyCellsAndACellOfTheThirdRow",
                       {"-c13", "-o+", "-s1", "-n2", "--start", "0", "--", "a", "",  "c", "",
                        "",     "",    "",    "",    "",        "",  "",   "l", "x", "n"},
                       "acl1n\nacl2n\n",
                       "",
                       0},
        InvocationCase{"BlanksStayInTheCells",
                       {"-c1", "-o+", "-s1", "-n1", "--", " 4", " | "},
                       "5 | \n",
                       "",
                       0},
        InvocationCase{"CountZero", {"-c1", "-o+", "-s1", "-n0", "--start", "1"}, "", "", 0},
        InvocationCase{"CountNegative", {"-c1", "-o/", "-s1", "-n-5", "--start", "1"}, "", "", 0},
        InvocationCase{"Version", {"--version"}, "seriesgen-cli 1.0.0\n", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Failures: the window's message as its error box shows it, after the lines made before it.
INSTANTIATE_TEST_SUITE_P(
    Faults, Invocation,
    testing::Values(InvocationCase{"StartNotAnInteger",
                                   {"-c1", "-o+", "-s1", "-n1", "--start", "abc"},
                                   "",
                                   "seriesgen-cli: 'abc' is not a valid integer value.\n",
                                   1},
                    InvocationCase{"StepWithABlankAfterIt",
                                   {"-c1", "-o+", "-s", "12 ", "-n1", "--start", "1"},
                                   "",
                                   "seriesgen-cli: '12 ' is not a valid integer value.\n",
                                   1},
                    InvocationCase{"EmptyCount",
                                   {"-c1", "-o+", "-s1", "-n", "", "--start", "1"},
                                   "",
                                   "seriesgen-cli: '' is not a valid integer value.\n",
                                   1},
                    InvocationCase{"CountOutOfRange",
                                   {"-c1", "-o+", "-s1", "-n", "2147483648", "--start", "1"},
                                   "",
                                   "seriesgen-cli: '2147483648' is not a valid integer value.\n",
                                   1},
                    InvocationCase{"PercentSignQuotedUnchanged",
                                   {"-c1", "-o+", "-s1", "-n", "50%", "--start", "1"},
                                   "",
                                   "seriesgen-cli: '50%' is not a valid integer value.\n",
                                   1},
                    InvocationCase{"StartCheckedBeforeStep",
                                   {"-c1", "-o/", "-s", "t", "-n1", "--start", "s"},
                                   "",
                                   "seriesgen-cli: 's' is not a valid integer value.\n",
                                   1},
                    InvocationCase{"DivisionByZero",
                                   {"-c1", "-o/", "-s0", "-n", "c", "--start", "5"},
                                   "",
                                   "seriesgen-cli: Division by zero.\n",
                                   1},
                    InvocationCase{"IntegerOverflow",
                                   {"-c1", "-o/", "-s-1", "-n", "1", "--start", "-2147483648"},
                                   "",
                                   "seriesgen-cli: Integer overflow.\n",
                                   1}),
    [](const auto& info) { return std::string(info.param.name); });

// Wrong usage: one line saying why, nothing on standard output, status 2.
INSTANTIATE_TEST_SUITE_P(
    Usage, Invocation,
    testing::Values(
        InvocationCase{"NoArguments",
                       {},
                       "",
                       "seriesgen-cli: usage: seriesgen-cli -c N -o OP -s STEP -n COUNT [--start "
                       "START] [-w N | --equal-width] [--] [TEXT ...]" +
                           kUsage,
                       2},
        InvocationCase{"UnknownOption",
                       {"-c1", "-o+", "-s1", "-n1", "--bogus"},
                       "",
                       "seriesgen-cli: unknown option '--bogus'" + kUsage,
                       2},
        InvocationCase{"UnknownOptionAlone",
                       {"--bogus"},
                       "",
                       "seriesgen-cli: unknown option '--bogus'" + kUsage,
                       2},
        InvocationCase{"UnknownOptionWithAValue",
                       {"--bogus=1", "-c1"},
                       "",
                       "seriesgen-cli: unknown option '--bogus'" + kUsage,
                       2},
        InvocationCase{"AmbiguousAbbreviation",
                       {"--st", "1"},
                       "",
                       "seriesgen-cli: '--st' may be --step or --start" + kUsage,
                       2},
        InvocationCase{"UnknownShortOptionAmongFlags",
                       {"-hx"},
                       "",
                       "seriesgen-cli: unknown option '-x'; cell texts that begin with \"-\" go "
                       "after \"--\"" +
                           kUsage,
                       2},
        InvocationCase{"CellZero",
                       {"-c0", "-o+", "-s1", "-n1"},
                       "",
                       "seriesgen-cli: --cell: '0' is not a cell number from 1 to 18" + kUsage,
                       2},
        InvocationCase{"CellNineteen",
                       {"-c19", "-o+", "-s1", "-n1"},
                       "",
                       "seriesgen-cli: --cell: '19' is not a cell number from 1 to 18" + kUsage,
                       2},
        InvocationCase{"CellNotANumber",
                       {"-cx", "-o+", "-s1", "-n1"},
                       "",
                       "seriesgen-cli: --cell: 'x' is not a cell number from 1 to 18" + kUsage,
                       2},
        InvocationCase{"CellHexadecimal",
                       {"-c", "0x12", "-o+", "-s1", "-n1"},
                       "",
                       "seriesgen-cli: --cell: '0x12' is not a cell number from 1 to 18" + kUsage,
                       2},
        InvocationCase{"CellWithABlank",
                       {"-c", "2 ", "-o+", "-s1", "-n1"},
                       "",
                       "seriesgen-cli: --cell: '2 ' is not a cell number from 1 to 18" + kUsage,
                       2},
        InvocationCase{"CellWithASign",
                       {"--cell=+2", "-o+", "-s1", "-n1"},
                       "",
                       "seriesgen-cli: --cell: '+2' is not a cell number from 1 to 18" + kUsage,
                       2},
        InvocationCase{"OtherOperator",
                       {"-c1", "-ox", "-s1", "-n1"},
                       "",
                       "seriesgen-cli: --operator: 'x' is not one of + - * /" + kUsage,
                       2},
        InvocationCase{"OperatorWithABlank",
                       {"-c1", "-o", "+ ", "-s1", "-n1"},
                       "",
                       "seriesgen-cli: --operator: '+ ' is not one of + - * /" + kUsage,
                       2},
        InvocationCase{"NineteenCells",
                       {"-c1", "-o+", "-s1", "-n1", "--", "1",  "2",  "3",  "4",  "5",  "6",  "7",
                        "8",   "9",   "10",  "11",  "12", "13", "14", "15", "16", "17", "18", "19"},
                       "",
                       "seriesgen-cli: at most 18 cell texts, not 19" + kUsage,
                       2},
        InvocationCase{
            "NoCount", {"-c1", "-o+", "-s1"}, "", "seriesgen-cli: --count is required" + kUsage, 2},
        InvocationCase{"NoValueAfterTheLastOption",
                       {"-c1", "-o+", "-s1", "-n"},
                       "",
                       "seriesgen-cli: -n needs a value" + kUsage,
                       2},
        InvocationCase{"NoValueAfterTheLastLongOption",
                       {"-c1", "-o+", "-s1", "--count"},
                       "",
                       "seriesgen-cli: --count needs a value" + kUsage,
                       2},
        InvocationCase{"FlagWithAValue",
                       {"--help=yes"},
                       "",
                       "seriesgen-cli: --help takes no value" + kUsage,
                       2},
        InvocationCase{"DashCellWithoutTheEndOfOptions",
                       {"-c1", "-o+", "-s1", "-n1", "ITEM", "-A"},
                       "",
                       "seriesgen-cli: unknown option '-A'; cell texts that begin with \"-\" go "
                       "after \"--\"" +
                           kUsage,
                       2},
        InvocationCase{"NegativeCellWithoutTheEndOfOptions",
                       {"-c2", "-o+", "-s1", "-n1", "a", "-5"},
                       "",
                       "seriesgen-cli: unknown option '-5'; cell texts that begin with \"-\" go "
                       "after \"--\"" +
                           kUsage,
                       2},
        InvocationCase{"EmptyVaryingCell",
                       {"-c", "4", "-o+", "-s1", "-n1", "--", "a", "b", "c"},
                       "",
                       "seriesgen-cli: cell 4 is empty: give the start value with --start, or the "
                       "cell's text" +
                           kUsage,
                       2},
        InvocationCase{"EmptyVaryingCellGiven",
                       {"-c", "1", "-o+", "-s1", "-n1", "--", ""},
                       "",
                       "seriesgen-cli: cell 1 is empty: give the start value with --start, or the "
                       "cell's text" +
                           kUsage,
                       2},
        InvocationCase{"WidthTooLarge",
                       {"-c1", "-o+", "-s1", "-n1", "-w", "100", "--start", "1"},
                       "",
                       "seriesgen-cli: --width: '100' is not a width from 0 to 99" + kUsage,
                       2},
        InvocationCase{"WidthNegative",
                       {"-c1", "-o+", "-s1", "-n1", "--width=-1", "--start", "1"},
                       "",
                       "seriesgen-cli: --width: '-1' is not a width from 0 to 99" + kUsage,
                       2},
        InvocationCase{"BothWidths",
                       {"-c1", "-o+", "-s1", "-n1", "-w2", "--equal-width", "--start", "1"},
                       "",
                       "seriesgen-cli: --width and --equal-width exclude each other" + kUsage,
                       2}),
    [](const auto& info) { return std::string(info.param.name); });

// The texts an option may take: empty ones after "=", values that begin with "-", options
// among the cells, cell numbers with leading zeros (decimal, as everywhere in the program).
INSTANTIATE_TEST_SUITE_P(
    OptionTexts, Invocation,
    testing::Values(InvocationCase{"EmptyStartAfterEquals",
                                   {"-c1", "-o+", "-s1", "-n1", "--start="},
                                   "",
                                   "seriesgen-cli: '' is not a valid integer value.\n",
                                   1},
                    InvocationCase{"EmptyStartAsItsOwnArgument",
                                   {"-c1", "-o+", "-s1", "-n1", "--start", ""},
                                   "",
                                   "seriesgen-cli: '' is not a valid integer value.\n",
                                   1},
                    InvocationCase{"EmptyStepTakesNoOtherOption",
                                   {"-c1", "-o+", "--step=", "--count", "1", "--start", "1"},
                                   "",
                                   "seriesgen-cli: '' is not a valid integer value.\n",
                                   1},
                    InvocationCase{"NegativeValueNext",
                                   {"-c1", "-o+", "-s", "-3", "-n2", "--start", "1"},
                                   "-2\n-5\n",
                                   "",
                                   0},
                    InvocationCase{"OptionsAmongTheCells",
                                   {"-c2", "ITEM", "-o+", "5", "-s3", "-n1", "--", "-A"},
                                   "ITEM8-A\n",
                                   "",
                                   0},
                    InvocationCase{"CellWithLeadingZeros",
                                   {"-c", "010", "-o+", "-s1", "-n1", "--", "a", "", "", "", "", "",
                                    "", "", "", "7"},
                                   "a8\n",
                                   "",
                                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks for pieces of the help rather than comparing it whole, so its wording and layout may
// change while each option and exit status must stay mentioned.
TEST(Help, DescribesEveryOptionAndTheExitStatuses) {
  for (const char* help : {"--help", "-h"}) {
    const ProgramRun run = RunProgram({help});
    // Help that was asked for is a success on standard output. A command line without arguments is
    // different: its usage goes to standard error with status 2.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The list is kept by hand, so a new option has to be added here to be checked. The blanks
    // around "  --  " keep it from matching the start of a name such as "--cell", so only an entry
    // for the end of the options satisfies it. "--width" is not found inside "--equal-width"
    // either, so each of the two needs its own mention.
    for (const char* option : {"--cell", "--operator", "--step", "--count", "--start", "--width",
                               "--equal-width", "--help", "--version", "  --  ", "Exit status: 0",
                               "; 1 on a failure", "; 2 on wrong usage"}) {
      // The whole help is added to the message only when a piece is not found, and the option says
      // which piece it was.
      EXPECT_NE(run.out.find(option), std::string::npos) << option << " in:\n" << run.out;
    }
  }
}

// Carries no expectations: whatever the arguments, a full disk must end in the same message and
// the same status.
struct FullDiskCase {
  const char* name;
  std::vector<std::string> arguments;
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

// Output to a full disk is reported, whether it is a few lines or many, or the help.
TEST_P(FullDisk, ReportsTheWriteError) {
  // Writing to /dev/full fails with ENOSPC, so no real disk has to be filled. It is a character
  // device, neither a pipe nor a regular file: OutputFile finds no pipe to widen and nothing to
  // cut back to whole lines, and goes straight to raising WriteError.
  const ProgramRun run = RunProgram(GetParam().arguments, {"/dev/full", {}});
  // The text after "write error: " is what strerror gives for ENOSPC. It gets no "." at its end,
  // unlike the engine's messages, because Run passes a WriteError to Report directly and not
  // through ReportAsShown.
  EXPECT_EQ(run.err, "seriesgen-cli: write error: No space left on device\n");
  EXPECT_EQ(run.status, 1);
}

// The many lines would come to more than 20 GB, so that case ends in reasonable time only if the
// first failed write stops the whole run, the workers that make lines included. The help reaches
// the file by another way, through Run's own call of Write, and must report the failure just the
// same.
INSTANTIATE_TEST_SUITE_P(
    Output, FullDisk,
    testing::Values(FullDiskCase{"OneLine", {"-c1", "-o+", "-s1", "-n1", "--start", "1"}},
                    FullDiskCase{"ManyLines",
                                 {"-c1", "-o+", "-s1", "-n2147483647", "--start", "1"}},
                    FullDiskCase{"Help", {"--help"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter tells whether the program starts with SIGPIPE ignored. If not, the signal ends it
// within the write. If so, the write fails with EPIPE instead, OutputFile raises ReaderGone, and
// Run restores the signal's default action and raises it. Both ways must look the same from
// outside.
class EarlyClose : public testing::TestWithParam<bool> {};

// A reader that closes after three lines ends the largest series at once, quietly, by the broken
// pipe's signal, also where the signal was ignored.
TEST_P(EarlyClose, EndsTheProgramQuietly) {
  // Each entry pairs an operator with the first three lines it gives from 5 with step 3: 8, 11, 14
  // by adding and 15, 45, 135 by multiplying.
  const struct {
    const char* op;
    // Serves twice: as the expected output and, by its size, as the point where the reader closes.
    // For "+" that is 8 + 9 + 9 = 26 bytes, for "*" 9 + 9 + 10 = 28, so the reader stops exactly
    // at the end of a line.
    std::string threeLines;
  } series[] = {{"+", "ITEM8-A\nITEM11-A\nITEM14-A\n"}, {"*", "ITEM15-A\nITEM45-A\nITEM135-A\n"}};
  for (const auto& [op, threeLines] : series) {
    // Both operators go through the same checks, so without this a failure would not say which of
    // them it belongs to.
    SCOPED_TRACE(op);
    // 2147483647 is the largest count the program takes; one more is refused as no valid integer.
    // The lines are far more than a pipe can hold, so the program is certain to be still writing
    // when the reader closes. With a small count it could finish first and end with status 0.
    const ProgramRun run = cli_test::RunProgramClosingEarly(
        {"-c2", "-o", op, "-s3", "-n2147483647", "--", "ITEM", "5", "-A"}, threeLines.size(),
        GetParam(), 30);
    EXPECT_EQ(run.out, threeLines);
    // A reader that has gone is no error to report: Run catches ReaderGone without calling Report,
    // whereas a WriteError gets its line.
    EXPECT_EQ(run.err, "");
    // The signal is checked and not the status, since whoever started the program should see it
    // end by SIGPIPE even where it had been ignored. Were Run only to return after catching
    // ReaderGone, this would be 0.
    EXPECT_EQ(run.signal, SIGPIPE);
  }
}

// Without the lambda the two tests would be named by their index, 0 and 1, which says nothing
// about the signal.
INSTANTIATE_TEST_SUITE_P(Output, EarlyClose, testing::Values(false, true), [](const auto& info) {
  return info.param ? "BrokenPipeIgnored" : "BrokenPipeSignalled";
});

}  // namespace
