// Series output of ten million lines into the in-memory output list: lines per second,
// nanoseconds per line and the process's peak memory; then the series run's look-ups at the
// largest count and the reading of an odd "*" run's lengths.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/worked_example.h"
#include "engine/memory_fields.h"
#include "engine/series_output.h"
#include "engine/series_run.h"
#include "engine/worker_pool.h"

namespace {

long PeakResidentKibibytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double SecondsSince(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Microseconds per call of ValueAt, BytesBefore and LineHoldingByte at lines drawn over the whole
// run; the sums keep the calls from being optimised away.
void TimeRunLookUps(const char* name, const engine::SeriesRun& run) {
  constexpr int kCalls = 20000;
  std::mt19937 random(1);
  std::vector<engine::Integer> lines(kCalls);
  for (auto& line : lines) line = static_cast<engine::Integer>(random() % run.Count());
  const std::uint64_t end = run.BytesBefore(run.Count()) + run.Count();
  std::uint64_t sum = 0;

  auto begin = std::chrono::steady_clock::now();
  for (const auto line : lines) sum += static_cast<std::uint32_t>(run.ValueAt(line));
  const double valueAt = SecondsSince(begin);
  begin = std::chrono::steady_clock::now();
  for (const auto line : lines) sum += run.BytesBefore(line);
  const double bytesBefore = SecondsSince(begin);
  begin = std::chrono::steady_clock::now();
  for (const auto line : lines) sum += run.LineHoldingByte(end / run.Count() * line, 1);
  const double lineHoldingByte = SecondsSince(begin);

  std::printf(
      "%s, count %d: ValueAt %.3f us, BytesBefore %.3f us, LineHoldingByte %.3f us a call"
      " (%s)\n",
      name, run.Count(), valueAt * 1e6 / kCalls, bytesBefore * 1e6 / kCalls,
      lineHoldingByte * 1e6 / kCalls, sum == 0 ? "-" : "ok");
}

void TimeSeriesRuns() {
  constexpr engine::Integer kLargest = std::numeric_limits<engine::Integer>::max();
  using engine::SeriesOperator;
  TimeRunLookUps("run of the worked example",
                 engine::SeriesRun({"ITEM", "-A"}, SeriesOperator::Add, 8, 3, kLargest));
  TimeRunLookUps("\"+\" run with a large step",
                 engine::SeriesRun({"ITEM", "-A"}, SeriesOperator::Add, -5, 1999999973, kLargest));
  TimeRunLookUps("\"/\" run of the -1 cycle",
                 engine::SeriesRun({"ITEM", "-A"}, SeriesOperator::Divide, 7, -1, kLargest));

  // An odd "*" run learns its lengths by reading its values once, on all cores.
  const auto begin = std::chrono::steady_clock::now();
  const engine::SeriesRun odd({"ITEM", "-A"}, SeriesOperator::Multiply, 3, 3, kLargest);
  const double seconds = SecondsSince(begin);
  std::printf("odd \"*\" run, count %d: lengths read in %.2f s on %zu cores, %.2f ns per line\n",
              kLargest, seconds, engine::UsableCores(), seconds * 1e9 / kLargest);
  TimeRunLookUps("odd \"*\" run, lengths read", odd);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string count = argc > 1 ? argv[1] : "10000000";

  engine::MemoryFields fields;
  engine::TemplateRow row;
  EnterWorkedExample(fields, row, count);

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
  TimeSeriesRuns();
  return 0;
}
