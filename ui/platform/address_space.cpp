/*
 * Both functions read the soft RLIMIT_AS afresh, taking a failed read as no limit.
 */
#include "ui/platform/address_space.h"

#include <malloc.h>
#include <sys/resource.h>

std::string AddressSpaceProblem() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
  // Rounded down: 143360000 bytes give 140000 and pass, one byte less gives 139999.
  const unsigned long long kilobytes = limit.rlim_cur / 1024;
  if (kilobytes >= static_cast<unsigned long long>(kNeededAddressSpaceKilobytes)) return {};
  return "too little memory: the address space is limited to " + std::to_string(kilobytes) +
         " KB (ulimit -v), and the windows need " + std::to_string(kNeededAddressSpaceKilobytes) +
         " KB";
}

void ShareOneHeapUnderALimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // Arenas already made stay, so this belongs before threads start.
    mallopt(M_ARENA_MAX, 1);
  }
}
