// The one place where threads are started: a pool of up to N workers sized from the CPUs the
// process may use, which runs with fewer, or none, when the system gives fewer.
#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <vector>

#include <pthread.h>

namespace engine {

// How many CPUs this process may run on (its affinity mask), at least one.
std::size_t UsableCores();

// Background workers ask the system to let every other thread of the process run first where
// they share a core, so that a window's own thread answers at once while they work.
enum class WorkerPriority { Normal, Background };

class WorkerPool {
 public:
  // Starts up to `workers` threads, each running work(stopToken) once. A thread the system
  // cannot give (no thread, no memory for one) means fewer workers; none at all is a valid
  // pool, whose work the caller must do itself. `work` must not throw.
  WorkerPool(std::size_t workers, const std::function<void(std::stop_token)>& work,
             WorkerPriority priority = WorkerPriority::Normal);
  // Asks the workers to stop, then waits for them.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t Started() const { return threads_.size(); }
  std::stop_token StopToken() const { return stop_.get_token(); }
  void RequestStop() { stop_.request_stop(); }

 private:
  std::stop_source stop_{std::nostopstate};
  std::function<void(std::stop_token)> work_;
  WorkerPriority priority_;
  std::vector<pthread_t> threads_;
};

// Runs work(part) for every part in [0, parts) on the calling thread and up to `workers` more,
// each taking the next part not yet taken, and returns when all are done. `work` must not
// throw.
void RunParts(std::size_t parts, std::size_t workers,
              const std::function<void(std::size_t part)>& work,
              WorkerPriority priority = WorkerPriority::Normal);

}  // namespace engine
