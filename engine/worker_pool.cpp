// Threads started once, counted from the affinity mask, and joined whatever happened.
#include "engine/worker_pool.h"

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <thread>

namespace engine {
namespace {

// The mask is asked for in growing sizes, for machines with more CPUs than a cpu_set_t holds.
std::size_t CoresInAffinity() {
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const int got = sched_getaffinity(0, size, set);
    const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got == 0) return static_cast<std::size_t>(count);
    if (errno != EINVAL) return 0;
  }
  return 0;
}

// The weakest share a thread may take for itself without privileges; failing leaves it as it is.
void LowerOwnPriority() {
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  (void)::setpriority(PRIO_PROCESS, thread, 19);
}

// A worker's work keeps little on its stack: a small one leaves the address space to the data
// where it is limited, and a thread is then refused only where memory is really short.
constexpr std::size_t kWorkerStackBytes = 256 * 1024;

}  // namespace

std::size_t UsableCores() {
  const std::size_t cores = CoresInAffinity();
  if (cores > 0) return cores;
  return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(std::size_t workers, const std::function<void(std::stop_token)>& work,
                       WorkerPriority priority)
    : priority_(priority) {
  try {
    stop_ = std::stop_source();
    work_ = work;
    threads_.reserve(workers);
  } catch (const std::bad_alloc&) {
    return;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  (void)pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
  const auto run = [](void* pool) -> void* {
    auto& self = *static_cast<WorkerPool*>(pool);
    if (self.priority_ == WorkerPriority::Background) LowerOwnPriority();
    self.work_(self.stop_.get_token());
    return nullptr;
  };
  // The workers take none of the process's signals: they come to the thread that started them,
  // which can tell where its work stands.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  for (std::size_t worker = 0; worker < workers; ++worker) {
    pthread_t thread;
    // Refused (no thread, or no memory for its stack): the ones started do the work.
    if (pthread_create(&thread, &attributes, run, this) != 0) break;
    threads_.push_back(thread);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
}

WorkerPool::~WorkerPool() {
  stop_.request_stop();
  for (const pthread_t thread : threads_) pthread_join(thread, nullptr);
}

void RunParts(std::size_t parts, std::size_t workers,
              const std::function<void(std::size_t part)>& work, WorkerPriority priority) {
  std::atomic<std::size_t> next{0};
  const auto takeParts = [&] {
    for (std::size_t part = next++; part < parts; part = next++) work(part);
  };
  if (parts == 0) return;
  // The calling thread takes parts too, so no more workers than parts less one are of use.
  WorkerPool pool(
      std::min(workers, parts - 1), [&](std::stop_token) { takeParts(); }, priority);
  takeParts();
  // The workers end as the parts run out, and are joined as the pool goes.
}

}  // namespace engine
