// The output list's capacity from the machine's memory and the process's address-space limit.
#include "ui/output_list/store/memory_capacity.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace output_list {

// At its peak the output list holds its capacity in stored text and makes as much again for the
// clipboard, which the toolkit converts to UTF-16 at twice the size: four times the capacity.
// Hence a quarter of what the machine can give now without swapping (an eighth of its RAM where
// the kernel does not say what it can give), and a fifth of the address space the process has
// left under its limit (the rest holds the program, the toolkit and the heap's waste).
std::uint64_t OutputListCapacity(const MemoryFacts& facts) {
  std::uint64_t capacity = UINT64_MAX;
  if (facts.memoryAvailable) {
    capacity = *facts.memoryAvailable / 4;
  } else if (facts.memoryTotal) {
    capacity = *facts.memoryTotal / 8;
  }
  if (facts.addressSpaceLimit) {
    const std::uint64_t left = *facts.addressSpaceLimit > facts.addressSpaceUsed
                                   ? *facts.addressSpaceLimit - facts.addressSpaceUsed
                                   : 0;
    capacity = std::min(capacity, left / 5);
  }
  return capacity == UINT64_MAX ? kDefaultCapacity : capacity;
}

namespace {

// A "Name:   1234 kB" line of /proc/meminfo, in bytes.
std::optional<std::uint64_t> MemInfoField(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    std::uint64_t kibibytes = 0;
    if (fields >> kibibytes) return kibibytes * 1024;
  }
  return std::nullopt;
}

}  // namespace

MemoryFacts ReadMemoryFacts() {
  MemoryFacts facts;
  std::ifstream memInfo("/proc/meminfo");
  if (memInfo) {
    std::stringstream text;
    text << memInfo.rdbuf();
    facts.memoryTotal = MemInfoField(text.str(), "MemTotal");
    facts.memoryAvailable = MemInfoField(text.str(), "MemAvailable");
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    facts.addressSpaceLimit = static_cast<std::uint64_t>(limit.rlim_cur);
  }
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  if (statm >> pages) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    facts.addressSpaceUsed = pages * static_cast<std::uint64_t>(pageSize > 0 ? pageSize : 4096);
  }
  return facts;
}

}  // namespace output_list
