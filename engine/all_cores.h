// Work split into independent parts, run on every core the machine has.
#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// Runs work(part) for every part in [0, parts), the parts spread over one thread a core, and
// returns when all are done. A thread that cannot be started leaves its parts to the calling
// thread, so the work is done all the same. `work` must not throw.
void RunOnAllCores(std::size_t parts, const std::function<void(std::size_t part)>& work);

// How many threads RunOnAllCores uses at most: one a core, at least one.
std::size_t CoreCount();

}  // namespace engine
