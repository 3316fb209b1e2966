// The command line read as the usual tools read theirs: short options with their value joined
// or next, long ones with "=" or the next argument, "--" ending them. Every text stays as
// typed, for the engine to read as the window's fields would; the reasons of a wrong one are
// our own, so that each says what to do.
#include "cli/invocation.h"

#include <getopt.h>

#include <string_view>
#include <vector>

#include "engine/fields.h"

namespace cli {
namespace {

constexpr int kLargestWidth = 99;

const char kUsage[] =
    "usage: seriesgen-cli -c N -o OP -s STEP -n COUNT [--start START] [-w N | --equal-width] "
    "[--] [TEXT ...]";

const char kHelp[] =
    "Writes a series of text lines to standard output: the cells joined in order, the varying\n"
    "cell replaced in each line by the next value of a 32-bit integer series.\n"
    "\n"
    "Usage: seriesgen-cli -c N -o OP -s STEP -n COUNT [OPTION ...] [--] [TEXT ...]\n"
    "\n"
    "  -c, --cell N          the varying cell, 1 to 18 (decimal)\n"
    "  -o, --operator OP     the operator: + - * /\n"
    "  -s, --step STEP       the step (decimal, or hexadecimal after $, x or 0x)\n"
    "  -n, --count COUNT     how many lines\n"
    "      --start START     the start value; by default the varying cell's text\n"
    "  -w, --width N         write each value with at least N digits, zeros after the sign\n"
    "      --equal-width     write every value with as many digits as the widest\n"
    "  -h, --help            print this help and exit\n"
    "  -V, --version         print the version and exit\n"
    "  --                    end the options: the texts of cells 1, 2, ... (at most 18)\n"
    "                        follow, also those that begin with \"-\"\n"
    "\n"
    "Example, lines ITEM8-A, ITEM11-A, ITEM14-A:\n"
    "  seriesgen-cli --cell 2 --operator + --step 3 --count 3 -- ITEM 5 -A\n"
    "\n"
    "Exit status: 0 when every line was written; 1 on a failure (a text that is not an\n"
    "integer, a division by zero, an overflow, a write error, out of memory), after the\n"
    "lines made before it; 2 on wrong usage, with nothing written.\n";

// Each option by its long name, its short one where it has one, and whether it takes a value;
// `code` is what the option library gives back for it.
struct OptionSpelling {
  int code;
  std::string_view longName;
  bool takesValue;
};

// Codes of the options without a short name, above every character.
constexpr int kStartCode = 256;
constexpr int kEqualWidthCode = 257;

constexpr OptionSpelling kOptions[] = {
    {'c', "cell", true},
    {'o', "operator", true},
    {'s', "step", true},
    {'n', "count", true},
    {kStartCode, "start", true},
    {'w', "width", true},
    {kEqualWidthCode, "equal-width", false},
    {'h', "help", false},
    {'V', "version", false},
};

struct UsageError {
  std::string reason;
};

// Decimal digits only, within [low, high]: no sign, blank or other base.
bool ReadNumber(std::string_view text, int low, int high, int& number) {
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
  }
  if (value < low || value > high) return false;
  number = value;
  return true;
}

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

class Reader {
 public:
  explicit Reader(Invocation& invocation) : invocation_(invocation) {}

  void Take(const OptionSpelling& option, std::string_view value) {
    SeriesRequest& series = invocation_.series;
    const std::string name = "--" + std::string(option.longName);
    given_.push_back(option.longName);
    if (option.longName == "cell") {
      if (!ReadNumber(value, 1, engine::kCellCount, series.cell)) {
        throw UsageError{name + ": " + Quoted(value) + " is not a cell number from 1 to " +
                         std::to_string(engine::kCellCount)};
      }
    } else if (option.longName == "operator") {
      if (value != "+" && value != "-" && value != "*" && value != "/") {
        throw UsageError{name + ": " + Quoted(value) + " is not one of + - * /"};
      }
      series.op = value;
    } else if (option.longName == "step") {
      series.step = value;
    } else if (option.longName == "count") {
      series.count = value;
    } else if (option.longName == "start") {
      series.start = std::string(value);
    } else if (option.longName == "width") {
      if (!ReadNumber(value, 0, kLargestWidth, series.width)) {
        throw UsageError{name + ": " + Quoted(value) + " is not a width from 0 to " +
                         std::to_string(kLargestWidth)};
      }
    } else if (option.longName == "equal-width") {
      series.equalWidth = true;
    } else if (option.longName == "help") {
      help_ = true;
    } else if (option.longName == "version") {
      version_ = true;
    }
  }

  bool Given(std::string_view longName) const {
    for (const std::string_view name : given_) {
      if (name == longName) return true;
    }
    return false;
  }
  bool help_ = false;
  bool version_ = false;

 private:
  Invocation& invocation_;
  std::vector<std::string_view> given_;
};

const OptionSpelling* WithCode(int code) {
  for (const OptionSpelling& option : kOptions) {
    if (option.code == code) return &option;
  }
  return nullptr;
}

std::string NotAnOption(char name) {
  return "unknown option '-" + std::string(1, name) +
         "'; cell texts that begin with \"-\" go after \"--\"";
}

// The options by glibc's getopt_long, as GNU tools read theirs: it permutes the arguments so
// that the cell texts come after the options, in their order.
void Read(int argc, const char* const* argv, Invocation& invocation, Reader& reader) {
  std::string shortOptions = ":";  // a missing value is told apart from an unknown option
  std::vector<option> longOptions;
  for (const OptionSpelling& spelling : kOptions) {
    if (spelling.code < kStartCode) {
      shortOptions += static_cast<char>(spelling.code);
      if (spelling.takesValue) shortOptions += ':';
    }
    longOptions.push_back({spelling.longName.data(),
                           spelling.takesValue ? required_argument : no_argument, nullptr,
                           spelling.code});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});
  // getopt_long reorders the pointers, never the texts.
  std::vector<char*> arguments;
  for (int index = 0; index < argc; ++index) arguments.push_back(const_cast<char*>(argv[index]));
  arguments.push_back(nullptr);
  opterr = 0;
  optind = 0;  // from the start, whatever an earlier reading left
  for (;;) {
    const int code =
        getopt_long(argc, arguments.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    const OptionSpelling* option = WithCode(optopt);
    if (code == ':') {
      // The option is the last argument, as typed: long, or the end of a group of short ones.
      const std::string_view typed = arguments[static_cast<std::size_t>(optind - 1)];
      throw UsageError{(typed.substr(0, 2) == "--"
                            ? "--" + std::string(option->longName)
                            : "-" + std::string(1, static_cast<char>(optopt))) +
                       " needs a value"};
    }
    if (code == '?') {
      // A known option here is a long one given a value it does not take.
      if (option) throw UsageError{"--" + std::string(option->longName) + " takes no value"};
      if (optopt != 0) throw UsageError{NotAnOption(static_cast<char>(optopt))};
      const std::string_view typed = arguments[static_cast<std::size_t>(optind - 1)];
      const std::string_view name = typed.substr(0, typed.find('='));
      std::string meant;
      for (const OptionSpelling& spelling : kOptions) {
        if (name.size() > 2 && spelling.longName.substr(0, name.size() - 2) == name.substr(2)) {
          meant +=
              (meant.empty() ? "" : " or ") + std::string("--") + std::string(spelling.longName);
        }
      }
      if (!meant.empty()) throw UsageError{Quoted(name) + " may be " + meant};
      throw UsageError{"unknown option " + Quoted(name)};
    }
    reader.Take(*WithCode(code), optarg ? std::string_view(optarg) : std::string_view());
  }
  for (int index = optind; index < argc; ++index) {
    invocation.series.cells.emplace_back(arguments[static_cast<std::size_t>(index)]);
  }
}

void Check(const Reader& reader, const SeriesRequest& series) {
  for (const char* required : {"cell", "operator", "step", "count"}) {
    if (!reader.Given(required)) throw UsageError{"--" + std::string(required) + " is required"};
  }
  if (series.cells.size() > engine::kCellCount) {
    throw UsageError{"at most " + std::to_string(engine::kCellCount) + " cell texts, not " +
                     std::to_string(series.cells.size())};
  }
  if (reader.Given("width") && series.equalWidth) {
    throw UsageError{"--width and --equal-width exclude each other"};
  }
  const auto cell = static_cast<std::size_t>(series.cell);
  if (!series.start && (cell > series.cells.size() || series.cells[cell - 1].empty())) {
    throw UsageError{"cell " + std::to_string(cell) +
                     " is empty: give the start value with --start, or the cell's text"};
  }
}

}  // namespace

Invocation ParseCommandLine(int argc, const char* const* argv) {
  Invocation invocation;
  if (argc <= 1) {
    invocation.kind = Invocation::Kind::Usage;
    invocation.text = kUsage;
    return invocation;
  }
  Reader reader(invocation);
  try {
    Read(argc, argv, invocation, reader);
    if (reader.help_) {
      invocation.kind = Invocation::Kind::Help;
      invocation.text = kHelp;
    } else if (reader.version_) {
      invocation.kind = Invocation::Kind::Version;
      invocation.text = "seriesgen-cli " SERIESGEN_VERSION "\n";
    } else {
      Check(reader, invocation.series);
    }
  } catch (const UsageError& error) {
    invocation.kind = Invocation::Kind::UsageError;
    invocation.text = error.reason;
  }
  return invocation;
}

}  // namespace cli
