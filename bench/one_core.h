// Pinning the benchmark to one core, so that a one-core figure is measured as such on a machine
// of many: the calling thread, and every thread it starts meanwhile, runs on the first CPU the
// process may use.
#pragma once

#include <sched.h>

class OneCore {
 public:
  OneCore() { sched_getaffinity(0, sizeof(allowed_), &allowed_); }

  int Cores() const { return CPU_COUNT(&allowed_); }
  int Core() const {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed_)) return cpu;
    }
    return 0;
  }

  void Pin() const {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(Core(), &one);
    sched_setaffinity(0, sizeof(one), &one);
  }
  void Release() const { sched_setaffinity(0, sizeof(allowed_), &allowed_); }

 private:
  cpu_set_t allowed_{};
};
