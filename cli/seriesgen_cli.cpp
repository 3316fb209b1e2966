// seriesgen-cli: the window's series on the command line. The cells are memorized and the
// varying cell selected as in the window, the start text taken from the command line if given,
// and series output runs on fields whose lines go to standard output.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "cli/command_line_fields.h"
#include "cli/invocation.h"
#include "cli/output_file.h"
#include "engine/failures.h"
#include "engine/series_output.h"
#include "engine/template_row.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// The message as the window's error box shows it: a "." added when it ends in a character
// greater than ".", a multi-byte character's last byte included.
std::string AsShown(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void Report(const std::string& message) {
  const std::string line = "seriesgen-cli: " + message + "\n";
  // Standard error may fail too; there is nowhere left to say so.
  if (::write(STDERR_FILENO, line.data(), line.size()) < 0) return;
}

void OutputSeries(const cli::SeriesRequest& request, cli::OutputFile& out) {
  cli::CommandLineFields fields(request, out);
  engine::TemplateRow row;
  row.Memorize(fields);
  row.SelectCell(request.cell, fields);
  if (request.start) fields.SetStartText(*request.start);
  engine::OutputSeries(row, fields);
}

}  // namespace

int main(int argc, char** argv) {
  const cli::Invocation invocation = cli::ParseCommandLine(argc, argv);
  if (invocation.kind == cli::Invocation::Kind::UsageError) {
    Report(invocation.text + " (see seriesgen-cli --help)");
    return kUsageError;
  }
  cli::OutputFile out(STDOUT_FILENO);
  out.WidenPipe();
  try {
    if (invocation.kind == cli::Invocation::Kind::Series) {
      OutputSeries(invocation.series, out);
    } else {
      out.Write(invocation.text);
    }
  } catch (const engine::Exception& failure) {
    Report(AsShown(failure.Message()));
    return kFailed;
  } catch (const cli::WriteError& error) {
    Report(error.what());
    return kFailed;
  } catch (const cli::ReaderGone&) {
    // Where the broken pipe's signal was ignored: end as the signal would have, quietly.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    return kFailed;
  }
  return 0;
}
