// Parts of a piece of work on one thread a core: each thread takes a contiguous share of the
// parts, and the calling thread takes the first share itself.
#include "engine/all_cores.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

std::size_t CoreCount() {
  return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

void RunOnAllCores(std::size_t parts, const std::function<void(std::size_t part)>& work) {
  const std::size_t threads = std::min(parts, CoreCount());
  if (threads == 0) return;
  const auto share = [&](std::size_t thread) {
    for (std::size_t part = parts * thread / threads; part < parts * (thread + 1) / threads;
         ++part) {
      work(part);
    }
  };
  std::vector<std::jthread> helpers;
  try {
    helpers.reserve(threads - 1);
    for (std::size_t thread = 1; thread < threads; ++thread) helpers.emplace_back(share, thread);
  } catch (const std::system_error&) {
    // No thread more can be had: the calling thread takes the shares left.
  } catch (const std::bad_alloc&) {
  }
  share(0);
  for (std::size_t thread = helpers.size() + 1; thread < threads; ++thread) share(thread);
  // The helpers are joined as they go out of scope.
}

}  // namespace engine
