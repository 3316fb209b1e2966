// The worker pool: sized from the process's affinity, every part run once, workers stopped.
#include "engine/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace engine {
namespace {

// The first `cpus` CPUs of the process's own mask, or fewer where it has fewer.
cpu_set_t FirstCpus(int cpus) {
  cpu_set_t all;
  CPU_ZERO(&all);
  sched_getaffinity(0, sizeof all, &all);
  cpu_set_t first;
  CPU_ZERO(&first);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&first) < cpus; ++cpu) {
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &first);
  }
  return first;
}

class Affinity : public testing::TestWithParam<int> {};

// Run in a child, whose mask the test may narrow.
TEST_P(Affinity, CountsTheCpusOfTheMask) {
  const cpu_set_t cpus = FirstCpus(GetParam());
  const auto count = static_cast<std::size_t>(CPU_COUNT(&cpus));
  EXPECT_EXIT(
      {
        if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) std::_Exit(100);
        std::_Exit(UsableCores() == count ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(WorkerPool, Affinity, testing::Values(1, 2, 3));

TEST(WorkerPool, EveryPartRunsOnce) {
  for (const std::size_t parts : {0, 1, 2, 7, 1000}) {
    for (const std::size_t workers : {0, 1, 3, 64}) {
      std::vector<std::atomic<int>> done(parts);
      RunParts(parts, workers, [&](std::size_t part) { ++done[part]; });
      for (std::size_t part = 0; part < parts; ++part) {
        ASSERT_EQ(done[part].load(), 1) << part << " of " << parts << ", " << workers;
      }
    }
  }
}

// Workers that wait for the stop are stopped when the pool goes.
TEST(WorkerPool, StopsItsWorkersAtItsEnd) {
  std::atomic<int> stopped{0};
  {
    const WorkerPool pool(3, [&](std::stop_token stop) {
      while (!stop.stop_requested()) sched_yield();
      ++stopped;
    });
    ASSERT_EQ(pool.Started(), 3u);
  }
  EXPECT_EQ(stopped.load(), 3);
}

}  // namespace
}  // namespace engine
