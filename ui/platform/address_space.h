// Whether the process's address space (ulimit -v) leaves the windows room to start. Under a
// tighter limit the toolkit does not fail cleanly: it aborts on a failed allocation, draws from
// null images, or crashes in the X library, depending on where the limit strikes.
#pragma once

#include <string>

// What the windows need at least, measured with room to spare for the toolkit's threads, fonts
// and window images.
inline constexpr long kNeededAddressSpaceKilobytes = 140000;

// Why the limit leaves too little room, as one line ("too little memory: ..."); empty when there
// is no limit or it is large enough.
std::string AddressSpaceProblem();

// Under a limit, has every thread allocate from the one heap: a heap of a thread's own reserves
// 64 MiB of address space at once, and those reservations took what the toolkit's window images
// need, at limits that depend on how many threads found room for one.
void ShareOneHeapUnderALimit();
