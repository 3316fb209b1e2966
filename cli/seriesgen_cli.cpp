// seriesgen-cli: the window's series on the command line. The cells are memorized and the
// varying cell selected as in the window, the start text taken from the command line if given,
// and series output runs on fields whose lines go to standard output.
#include <sys/uio.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "cli/command_line_fields.h"
#include "cli/invocation.h"
#include "cli/output_file.h"
#include "engine/failures.h"
#include "engine/series_output.h"
#include "engine/template_row.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// One line on standard error. Nothing is allocated, so that running out of memory can be
// reported too.
void Report(std::string_view message, std::string_view after = {}) {
  const std::string_view head = "seriesgen-cli: ";
  const std::string_view tail = "\n";
  iovec pieces[] = {{const_cast<char*>(head.data()), head.size()},
                    {const_cast<char*>(message.data()), message.size()},
                    {const_cast<char*>(after.data()), after.size()},
                    {const_cast<char*>(tail.data()), tail.size()}};
  // Standard error may fail too; there is nowhere left to say so.
  if (::writev(STDERR_FILENO, pieces, 4) < 0) return;
}

// The message as the window's error box shows it: a "." added when it ends in a character
// greater than ".", a multi-byte character's last byte included.
void ReportAsShown(std::string_view message) {
  const bool addStop = !message.empty() && static_cast<unsigned char>(message.back()) > '.';
  Report(message, addStop ? "." : "");
}

void OutputSeries(const cli::SeriesRequest& request, cli::OutputFile& out) {
  cli::CommandLineFields fields(request, out);
  engine::TemplateRow row;
  row.Memorize(fields);
  row.SelectCell(request.cell, fields);
  if (request.start) fields.SetStartText(*request.start);
  engine::OutputSeries(row, fields);
}

int Run(int argc, char** argv) {
  const cli::Invocation invocation = cli::ParseCommandLine(argc, argv);
  if (invocation.kind == cli::Invocation::Kind::Usage) {
    Report(invocation.text, " (see seriesgen-cli --help)");
    return kUsageError;
  }
  if (invocation.kind == cli::Invocation::Kind::UsageError) {
    Report(invocation.text, " (see seriesgen-cli --help)");
    return kUsageError;
  }
  cli::OutputFile::EndSignalsAfterWholeLines();
  cli::OutputFile out(STDOUT_FILENO);
  out.WidenPipe();
  try {
    if (invocation.kind == cli::Invocation::Kind::Series) {
      OutputSeries(invocation.series, out);
    } else {
      out.Write(invocation.text);
    }
  } catch (const engine::Exception& failure) {
    ReportAsShown(failure.Message());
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

}  // namespace

// Memory may run out anywhere, the reading of the command line included: it is reported as
// the engine reports it.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    ReportAsShown(engine::EOutOfMemory().Message());
    return kFailed;
  }
}
