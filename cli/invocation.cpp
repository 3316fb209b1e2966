// The command line read as the usual tools read theirs: short options with their value joined
// or next, long ones with "=" or the next argument, "--" ending them. Every text stays as
// typed, for the engine to read as the window's fields would.
#include "cli/invocation.h"

#include <string_view>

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

struct OptionSpelling {
  char shortName;  // 0: none
  std::string_view longName;
  bool takesValue;
};

constexpr OptionSpelling kOptions[] = {
    {'c', "cell", true},       {'o', "operator", true}, {'s', "step", true},
    {'n', "count", true},      {0, "start", true},      {'w', "width", true},
    {0, "equal-width", false}, {'h', "help", false},    {'V', "version", false},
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

const OptionSpelling* Long(std::string_view name) {
  for (const OptionSpelling& option : kOptions) {
    if (option.longName == name) return &option;
  }
  return nullptr;
}

const OptionSpelling* Short(char name) {
  for (const OptionSpelling& option : kOptions) {
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

std::string NotAnOption(std::string_view argument) {
  return "unknown option " + Quoted(argument) +
         "; cell texts that begin with \"-\" go after \"--\"";
}

void Read(int argc, const char* const* argv, Invocation& invocation, Reader& reader) {
  SeriesRequest& series = invocation.series;
  bool optionsEnded = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (!optionsEnded && argument == "-") throw UsageError{NotAnOption(argument)};
      series.cells.emplace_back(argument);
      continue;
    }
    const auto valueAfter = [&](std::string_view name) -> std::string_view {
      if (index + 1 >= argc) throw UsageError{std::string(name) + " needs a value"};
      return argv[++index];
    };
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument.substr(0, 2) == "--") {
      const std::size_t equals = argument.find('=');
      const std::string_view name = argument.substr(2, equals - 2);
      const OptionSpelling* option = Long(name);
      if (!option) throw UsageError{"unknown option " + Quoted(argument.substr(0, equals))};
      if (!option->takesValue) {
        if (equals != std::string_view::npos) {
          throw UsageError{"--" + std::string(name) + " takes no value"};
        }
        reader.Take(*option, {});
      } else if (equals != std::string_view::npos) {
        reader.Take(*option, argument.substr(equals + 1));
      } else {
        reader.Take(*option, valueAfter(argument));
      }
    } else {
      // Short options, several flags in one argument, the last one's value joined or next.
      for (std::size_t at = 1; at < argument.size(); ++at) {
        const OptionSpelling* option = Short(argument[at]);
        if (!option) {
          throw UsageError{at == 1 ? NotAnOption(argument)
                                   : "unknown option '-" + std::string(1, argument[at]) + "' in " +
                                         Quoted(argument)};
        }
        if (!option->takesValue) {
          reader.Take(*option, {});
          continue;
        }
        const std::string_view joined = argument.substr(at + 1);
        reader.Take(*option, joined.empty() ? valueAfter(argument.substr(0, at + 1)) : joined);
        break;
      }
    }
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
