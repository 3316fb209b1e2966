// The output list's capacity, chosen from the machine's memory and the process's address-space
// limit. Standard C++ and POSIX only.
#pragma once

#include <cstdint>
#include <optional>

namespace output_list {

// What the capacity is chosen from; a fact that could not be read is left empty.
struct MemoryFacts {
  std::optional<std::uint64_t> memoryTotal;        // bytes of RAM (MemTotal)
  std::optional<std::uint64_t> memoryAvailable;    // bytes the machine can give without swapping
  std::optional<std::uint64_t> addressSpaceLimit;  // RLIMIT_AS; empty when unlimited
  std::uint64_t addressSpaceUsed = 0;              // bytes the process maps now
};

// Used when not one of the facts is known.
constexpr std::uint64_t kDefaultCapacity = std::uint64_t{1} << 30;

// The rule (see the .cpp), a pure function of the facts.
std::uint64_t OutputListCapacity(const MemoryFacts& facts);

// Reads the facts from /proc/meminfo, getrlimit and /proc/self/statm.
MemoryFacts ReadMemoryFacts();

}  // namespace output_list
