// Series output of ten million lines into the in-memory output list: lines per second,
// nanoseconds per line and the process's peak memory; then the series run's look-ups at the
// largest count, and every operator's run of that count made and counted to its end, on one
// core and on all.
#include <sys/resource.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/one_core.h"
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

  const engine::SeriesRun odd({"ITEM", "-A"}, SeriesOperator::Multiply, 3, 3, kLargest);
  TimeRunLookUps("odd \"*\" run", odd);
}

struct OperatorCase {
  const char* name;
  engine::SeriesOperator op;
  engine::Integer first;
  engine::Integer step;
};

// What the output list needs of a run to take it and show its end: the run made, its bytes
// (its breaks are its count, its units its bytes), and the last lines and where they start.
std::uint64_t CountTheEnd(const OperatorCase& series, engine::Integer count) {
  const engine::SeriesRun run({"ITEM", "-A"}, series.op, series.first, series.step, count);
  const std::uint64_t end = run.BytesBefore(count) + static_cast<std::uint64_t>(count);
  std::uint64_t sum = end;
  for (engine::Integer line = count - 100; line < count; ++line) {
    sum += run.BytesBefore(line) + run.LineAt(line).size();
  }
  return sum + static_cast<std::uint64_t>(run.LineHoldingByte(end - 1, 1));
}

// The same, and then a line in the middle: an odd "*" run reads its checkpoints there.
std::uint64_t CountTheMiddle(const OperatorCase& series, engine::Integer count) {
  const engine::SeriesRun run({"ITEM", "-A"}, series.op, series.first, series.step, count);
  const std::uint64_t end = run.BytesBefore(count) + static_cast<std::uint64_t>(count);
  return end + run.BytesBefore(count / 2 + 12345) + run.LineHoldingByte(end / 3, 1);
}

// The best of a few tries, in milliseconds.
template <class Work>
double BestMilliseconds(int tries, Work work) {
  double best = 1e300;
  std::uint64_t sum = 0;
  for (int attempt = 0; attempt < tries; ++attempt) {
    const auto begin = std::chrono::steady_clock::now();
    sum += work();
    best = std::min(best, SecondsSince(begin) * 1e3);
  }
  if (sum == 0) std::printf("(nothing counted)\n");
  return best;
}

// Every operator at the largest count, taken by the output list and shown at its end, on one
// core (the process pinned by itself) and on all it may use, against "+" in the same run.
void TimeEveryOperatorAtTheLargestCount() {
  constexpr engine::Integer kLargest = std::numeric_limits<engine::Integer>::max();
  using engine::SeriesOperator;
  const std::vector<OperatorCase> cases{
      {"\"+\" (reference)", SeriesOperator::Add, 8, 3},
      {"\"-\"", SeriesOperator::Subtract, 8, 1999999973},
      {"\"*\" odd step 3", SeriesOperator::Multiply, 3, 3},
      {"\"*\" odd step -1103515245", SeriesOperator::Multiply, -7, -1103515245},
      {"\"*\" even step", SeriesOperator::Multiply, 3, 6},
      {"\"/\"", SeriesOperator::Divide, 2147483647, 3},
  };
  const OneCore oneCore;
  std::printf(
      "every operator, %d lines, made and counted to its end (bound 500 ms on one core, "
      "100 ms on all):\n",
      kLargest);
  double reference[2] = {0, 0};
  for (const OperatorCase& series : cases) {
    double end[2];
    double middle[2];
    for (const int pinned : {1, 0}) {
      if (pinned) oneCore.Pin();
      end[pinned] = BestMilliseconds(5, [&] { return CountTheEnd(series, kLargest); });
      middle[pinned] = BestMilliseconds(3, [&] { return CountTheMiddle(series, kLargest); });
      oneCore.Release();
      if (series.op == SeriesOperator::Add) reference[pinned] = end[pinned];
    }
    const auto verdict = [](double milliseconds, double bound) {
      return milliseconds < bound ? "under" : "OVER";
    };
    std::printf(
        "  %-28s one core (cpu %d) %8.3f ms (%s, %.1fx \"+\"), all %d cores %8.3f ms (%s, "
        "%.1fx \"+\"); first line in the middle: %8.3f ms on one, %8.3f ms on all\n",
        series.name, oneCore.Core(), end[1], verdict(end[1], 500),
        end[1] / std::max(reference[1], 1e-6), oneCore.Cores(), end[0], verdict(end[0], 100),
        end[0] / std::max(reference[0], 1e-6), middle[1], middle[0]);
  }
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
  TimeEveryOperatorAtTheLargestCount();
  return 0;
}
