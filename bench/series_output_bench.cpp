// Series output of ten million lines into the in-memory output list: lines per second,
// nanoseconds per line and the process's peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/memory_fields.h"
#include "engine/series_output.h"

namespace {

long PeakResidentKibibytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string count = argc > 1 ? argv[1] : "10000000";

  // The worked example: ITEM, 5, -A; cell 2 varies by + 3.
  engine::MemoryFields fields;
  fields.Cell(1) = "ITEM";
  fields.Cell(2) = "5";
  fields.Cell(3) = "-A";
  engine::TemplateRow row;
  row.Memorize(fields);
  row.SelectCell(2, fields);
  fields.operatorText = "+";
  fields.step = "3";
  fields.count = count;

  const double lines = std::stod(count);
  const long memoryBefore = PeakResidentKibibytes();
  std::size_t outputBytes = 0;
  // The first run also pays for the kernel handing the output list fresh memory; the second
  // reuses that memory and shows the engine alone.
  for (const char* run : {"into a new output list", "into an emptied output list"}) {
    fields.output.clear();
    const auto begin = std::chrono::steady_clock::now();
    engine::OutputSeries(row, fields);
    const auto end = std::chrono::steady_clock::now();
    outputBytes = fields.output.size();

    const double seconds = std::chrono::duration<double>(end - begin).count();
    std::printf("%s: %.1f million lines per second, %.1f ns per line\n", run, lines / seconds / 1e6,
                seconds * 1e9 / lines);
  }
  std::printf("%.0f lines of the worked example, %zu bytes of output each run\n", lines,
              outputBytes);
  std::printf("peak memory %.1f MiB (%.1f MiB before the output)\n",
              PeakResidentKibibytes() / 1024.0, memoryBefore / 1024.0);
  return 0;
}
