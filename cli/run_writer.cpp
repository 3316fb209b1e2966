// The lines of a run go out in stretches of about kStretchBytes. Worker w makes stretches w,
// w + workers, w + 2 workers, ... alternating between two buffers of its own; the calling thread
// writes the stretches in order, handing each buffer back once written. A failed write stops
// the workers, and what was written before it stays written.
#include "cli/run_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/all_cores.h"

namespace cli {
namespace {

using engine::Integer;
using engine::SeriesRun;

constexpr std::string_view kLineBreak = "\n";
// Large enough that a write costs little next to making its lines, small enough to stay in the
// cache of the core that made them.
constexpr std::uint64_t kStretchBytes = 256 * 1024;
// All buffers together, so that memory stays flat whatever the count.
constexpr std::uint64_t kAllBuffersBytes = 8 * 1024 * 1024;
constexpr std::size_t kLargestWorkerCount = 8;

// The run cut into stretches of whole lines, each small enough for one buffer.
class Stretches {
 public:
  explicit Stretches(const SeriesRun& run)
      : run_(run),
        lineBytes_(run.LongestLineBytes() + kLineBreak.size()),
        linesPer_(static_cast<Integer>(std::clamp<std::uint64_t>(
            kStretchBytes / lineBytes_, 1, static_cast<std::uint64_t>(run.Count())))) {}

  std::int64_t Count() const { return (std::int64_t{run_.Count()} + linesPer_ - 1) / linesPer_; }
  std::uint64_t BufferBytes() const { return static_cast<std::uint64_t>(linesPer_) * lineBytes_; }

  // Makes stretch `stretch` in `buffer` and gives its size.
  std::size_t Make(std::int64_t stretch, char* buffer) const {
    const std::int64_t from = stretch * linesPer_;
    const auto to = std::min<std::int64_t>(from + linesPer_, run_.Count());
    const char* end =
        run_.WriteLines(buffer, static_cast<Integer>(from), static_cast<Integer>(to), kLineBreak);
    return static_cast<std::size_t>(end - buffer);
  }

 private:
  const SeriesRun& run_;
  std::uint64_t lineBytes_;
  Integer linesPer_;
};

void WriteOnOneThread(const Stretches& stretches, OutputFile& out) {
  std::vector<char> buffer(stretches.BufferBytes());
  for (std::int64_t stretch = 0; stretch < stretches.Count(); ++stretch) {
    out.Write(buffer.data(), stretches.Make(stretch, buffer.data()));
  }
}

// A buffer and the stretch it holds: kEmpty while its worker may fill it, kStopped once the
// writing has ended early.
struct Slot {
  static constexpr std::int64_t kEmpty = -1;
  static constexpr std::int64_t kStopped = -2;
  std::vector<char> bytes;
  std::size_t size = 0;
  std::atomic<std::int64_t> holds{kEmpty};
};

void Fill(const Stretches& stretches, Slot* slots, std::size_t workers, std::size_t worker) {
  for (auto stretch = static_cast<std::int64_t>(worker); stretch < stretches.Count();
       stretch += static_cast<std::int64_t>(workers)) {
    Slot& slot = slots[static_cast<std::size_t>(stretch) % (2 * workers)];
    for (std::int64_t holds = slot.holds.load(); holds != Slot::kEmpty; holds = slot.holds.load()) {
      if (holds == Slot::kStopped) return;
      slot.holds.wait(holds);
    }
    slot.size = stretches.Make(stretch, slot.bytes.data());
    std::int64_t empty = Slot::kEmpty;
    if (!slot.holds.compare_exchange_strong(empty, stretch)) return;
    slot.holds.notify_all();
  }
}

void StopAll(Slot* slots, std::size_t count) {
  for (std::size_t slot = 0; slot < count; ++slot) {
    slots[slot].holds.store(Slot::kStopped);
    slots[slot].holds.notify_all();
  }
}

// False when the workers could not be started; nothing is written then.
bool WriteOnAllCores(const Stretches& stretches, std::size_t workers, OutputFile& out) {
  const std::size_t slotCount = 2 * workers;
  const auto slots = std::make_unique<Slot[]>(slotCount);
  for (std::size_t slot = 0; slot < slotCount; ++slot) {
    slots[slot].bytes.resize(stretches.BufferBytes());
  }
  // Declared after the slots, so that the workers are joined before the slots go.
  std::vector<std::jthread> threads;
  try {
    threads.reserve(workers);
    for (std::size_t worker = 0; worker < workers; ++worker) {
      threads.emplace_back(Fill, std::cref(stretches), slots.get(), workers, worker);
    }
  } catch (const std::system_error&) {
    StopAll(slots.get(), slotCount);
    return false;
  }
  try {
    for (std::int64_t stretch = 0; stretch < stretches.Count(); ++stretch) {
      Slot& slot = slots[static_cast<std::size_t>(stretch) % slotCount];
      for (std::int64_t holds = slot.holds.load(); holds != stretch; holds = slot.holds.load()) {
        slot.holds.wait(holds);
      }
      out.Write(slot.bytes.data(), slot.size);
      slot.holds.store(Slot::kEmpty);
      slot.holds.notify_all();
    }
  } catch (...) {
    StopAll(slots.get(), slotCount);
    throw;
  }
  return true;
}

}  // namespace

Integer WriteRun(const SeriesRun& run, OutputFile& out) {
  const Stretches stretches(run);
  const std::uint64_t buffersPerWorker = 2 * stretches.BufferBytes();
  const std::size_t workers =
      std::min<std::uint64_t>({engine::CoreCount() - 1, kLargestWorkerCount,
                               static_cast<std::uint64_t>(stretches.Count() / 2),
                               std::max<std::uint64_t>(1, kAllBuffersBytes / buffersPerWorker)});
  if (workers == 0 || !WriteOnAllCores(stretches, workers, out)) WriteOnOneThread(stretches, out);
  return run.Count();
}

}  // namespace cli
