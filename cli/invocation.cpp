// The command line read by CLI11: short and long options, "--" ending them, the help and the
// version. Every text stays as typed, for the engine to read as the window's fields would.
#include "cli/invocation.h"

#include <CLI/CLI.hpp>

#include "engine/fields.h"

namespace cli {

Invocation ParseCommandLine(int argc, const char* const* argv) {
  Invocation invocation;
  SeriesRequest& series = invocation.series;
  std::string start;

  CLI::App app(
      "Writes a series of text lines to standard output: the cells joined in order, the "
      "varying cell replaced in each line by the next value of a 32-bit integer series.",
      "seriesgen-cli");
  app.get_formatter()->column_width(24);
  app.add_option("-c,--cell", series.cell, "the varying cell, 1 to 18")
      ->option_text("N")
      ->required()
      ->check(CLI::Range(1, engine::kCellCount));
  app.add_option("-o,--operator", series.op, "the operator: + - * /")
      ->option_text("OP")
      ->required()
      ->check(CLI::IsMember({"+", "-", "*", "/"}));
  app.add_option("-s,--step", series.step, "the step (decimal, or hexadecimal after $, x or 0x)")
      ->option_text("STEP")
      ->required();
  app.add_option("-n,--count", series.count, "how many lines")->option_text("COUNT")->required();
  CLI::Option* startOption =
      app.add_option("--start", start, "the start value; by default the varying cell's text")
          ->option_text("START");
  app.set_help_flag("-h,--help", "print this help and exit");
  app.add_option("CELL", series.cells, "the texts of cells 1, 2, ... (at most 18)")
      ->option_text("TEXT ...");
  app.set_version_flag("-V,--version", "seriesgen-cli " SERIESGEN_VERSION,
                       "print the version and exit");
  app.footer(
      "Example, lines ITEM8-A, ITEM11-A, ITEM14-A:\n"
      "  seriesgen-cli --cell 2 --operator + --step 3 --count 3 -- ITEM 5 -A\n"
      "A failure writes the lines made before it and exits with 1; wrong usage exits with 2.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    invocation.kind = Invocation::Kind::Help;
    invocation.text = app.help();
    return invocation;
  } catch (const CLI::CallForVersion& version) {
    invocation.kind = Invocation::Kind::Version;
    invocation.text = std::string(version.what()) + "\n";
    return invocation;
  } catch (const CLI::ParseError& error) {
    invocation.kind = Invocation::Kind::UsageError;
    invocation.text = error.what();
    return invocation;
  }
  if (series.cells.size() > engine::kCellCount) {
    invocation.kind = Invocation::Kind::UsageError;
    invocation.text = "CELL: at most " + std::to_string(engine::kCellCount) + " cells, not " +
                      std::to_string(series.cells.size());
    return invocation;
  }
  if (startOption->count() > 0) series.start = start;
  return invocation;
}

}  // namespace cli
