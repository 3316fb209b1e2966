// The lines of a run go out in stretches of about kStretchBytes. The workers take the stretches
// in turn, stretch s going to buffer s % buffers once the one before it there is written; the
// calling thread writes them in order. A failed write stops the workers, and what was written
// before it stays written.
#include "cli/run_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <stop_token>
#include <string_view>
#include <vector>

#include "engine/worker_pool.h"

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
  Stretches(const SeriesRun& run, const PaddedLines* padded)
      : run_(run),
        padded_(padded),
        lineBytes_((padded ? padded->LongestLineBytes() : run.LongestLineBytes()) +
                   kLineBreak.size()),
        linesPer_(static_cast<Integer>(std::clamp<std::uint64_t>(
            kStretchBytes / lineBytes_, 1, static_cast<std::uint64_t>(run.Count())))) {
    std::uint64_t fixed = 0;
    for (const engine::Text& part : run.FixedParts()) fixed += part.size();
    const std::uint64_t shortestValue = padded ? std::max(1, padded->Digits()) : 1;
    shortestLineBytes_ = fixed + run.FlaggedCellCount() * shortestValue + kLineBreak.size();
  }

  std::int64_t Count() const { return (std::int64_t{run_.Count()} + linesPer_ - 1) / linesPer_; }
  std::uint64_t BufferBytes() const { return static_cast<std::uint64_t>(linesPer_) * lineBytes_; }
  // The least a stretch holds, the last one excepted.
  std::uint64_t ShortestStretchBytes() const {
    return static_cast<std::uint64_t>(linesPer_) * shortestLineBytes_;
  }

  // Makes stretch `stretch` in `buffer` and gives its size.
  std::size_t Make(std::int64_t stretch, char* buffer) const {
    const std::int64_t from = stretch * linesPer_;
    const auto to = std::min<std::int64_t>(from + linesPer_, run_.Count());
    const auto first = static_cast<Integer>(from);
    const auto last = static_cast<Integer>(to);
    const char* end = padded_ ? padded_->WriteLines(buffer, first, last, kLineBreak)
                              : run_.WriteLines(buffer, first, last, kLineBreak);
    return static_cast<std::size_t>(end - buffer);
  }

 private:
  const SeriesRun& run_;
  const PaddedLines* padded_;
  std::uint64_t lineBytes_;
  Integer linesPer_;
  std::uint64_t shortestLineBytes_ = 0;
};

// What the workers and the writing thread share: the buffers, stretch s going to buffer
// s % slotCount, the next stretch no worker has taken, and how many are written and free to
// be made again.
struct Slots {
  static constexpr std::int64_t kStopped = -1;
  Slots(std::size_t workers, std::size_t count, std::uint64_t bytes)
      : workers(workers), count(count), slots(count) {
    for (Slot& slot : slots) slot.bytes.resize(bytes);
  }
  struct Slot {
    std::vector<char> bytes;
    std::size_t size = 0;
    std::atomic<std::int64_t> holds{-1};  // the stretch made in it, once made
  };
  std::size_t workers;
  std::size_t count;
  std::vector<Slot> slots;
  std::atomic<std::int64_t> next{0};
  std::atomic<std::int64_t> written{0};  // or kStopped once the writing has ended
  std::vector<std::uint64_t> ends = std::vector<std::uint64_t>(count);

  void Stop() {
    written.store(kStopped);
    written.notify_all();
  }
};

// Takes the next stretch until none is left, and makes it once the writer has written the one
// before it in its buffer.
void Fill(const Stretches& stretches, Slots& shared, std::stop_token stop) {
  const std::stop_callback wake(stop, [&] { shared.Stop(); });
  const auto slotCount = static_cast<std::int64_t>(shared.count);
  for (std::int64_t stretch = shared.next++; stretch < stretches.Count(); stretch = shared.next++) {
    for (std::int64_t written = shared.written.load(); written <= stretch - slotCount;
         written = shared.written.load()) {
      if (written == Slots::kStopped) return;
      shared.written.wait(written);
    }
    if (shared.written.load() == Slots::kStopped) return;
    auto& slot = shared.slots[static_cast<std::size_t>(stretch % slotCount)];
    slot.size = stretches.Make(stretch, slot.bytes.data());
    slot.holds.store(stretch);
    slot.holds.notify_one();
  }
}

// Writes the stretches in order as the workers make them; with no worker started, makes them
// itself. Into a pipe the buffers' pages are handed over rather than copied, so a buffer is
// made again, or freed, only once a pipe's capacity of bytes has followed it: by then the
// reader has taken it out of the pipe.
void WriteFromSlots(const Stretches& stretches, Slots& shared, OutputFile& out) {
  const engine::WorkerPool pool(shared.workers,
                                [&](std::stop_token stop) { Fill(stretches, shared, stop); });
  if (pool.Started() == 0) {
    char* buffer = shared.slots[0].bytes.data();
    for (std::int64_t stretch = 0; stretch < stretches.Count(); ++stretch) {
      out.Write(buffer, stretches.Make(stretch, buffer));
    }
    return;
  }
  const std::uint64_t pipeBytes = out.PipeBytes();
  std::uint64_t handed = 0;
  std::vector<std::uint64_t>& ends = shared.ends;  // of each slot's stretch, in bytes handed
  std::int64_t released = 0;
  for (std::int64_t stretch = 0; stretch < stretches.Count(); ++stretch) {
    const auto index = static_cast<std::size_t>(stretch) % shared.count;
    auto& slot = shared.slots[index];
    for (std::int64_t holds = slot.holds.load(); holds != stretch; holds = slot.holds.load()) {
      slot.holds.wait(holds);
    }
    // The last pipe's capacity of the run is copied: nothing follows it to push handed pages
    // out of the pipe before the buffers go.
    const auto after = static_cast<std::uint64_t>(stretches.Count() - 1 - stretch);
    if (pipeBytes > 0 && after * stretches.ShortestStretchBytes() >= pipeBytes) {
      out.Hand(slot.bytes.data(), slot.size);
    } else {
      out.Write(slot.bytes.data(), slot.size);
    }
    handed += slot.size;
    ends[index] = handed;
    const std::int64_t before = released;
    while (released <= stretch &&
           handed - ends[static_cast<std::size_t>(released) % shared.count] >= pipeBytes) {
      ++released;
    }
    if (released != before) {
      shared.written.store(released);
      shared.written.notify_all();
    }
  }
  // A failed write leaves through the pool's end, which stops the workers and waits for them.
}

}  // namespace

Integer WriteRun(const SeriesRun& run, OutputFile& out, int digits) {
  const PaddedLines padded(run, digits);
  const Stretches stretches(run, digits > 0 ? &padded : nullptr);
  const std::uint64_t buffersPerWorker = 2 * stretches.BufferBytes();
  // One core is the writing thread's.
  auto workers = static_cast<std::size_t>(
      std::min<std::uint64_t>({engine::UsableCores() - 1, kLargestWorkerCount,
                               static_cast<std::uint64_t>(stretches.Count() / 2),
                               std::max<std::uint64_t>(1, kAllBuffersBytes / buffersPerWorker)}));
  // Where memory is short, fewer workers with fewer buffers, down to the one buffer of the
  // writing thread alone.
  // Into a pipe, enough buffers that those written but not yet free hold a pipe's capacity.
  const std::uint64_t pipeBuffers =
      out.PipeBytes() == 0 ? 0
                           : 2 + (out.PipeBytes() + stretches.ShortestStretchBytes() - 1) /
                                     stretches.ShortestStretchBytes();
  std::unique_ptr<Slots> shared;
  for (;; workers /= 2) {
    try {
      const auto count = static_cast<std::size_t>(
          std::max<std::uint64_t>({1, 2 * workers, workers > 0 ? pipeBuffers : 0}));
      shared = std::make_unique<Slots>(workers, count, stretches.BufferBytes());
      break;
    } catch (const std::bad_alloc&) {
      if (workers == 0) throw;
    }
  }
  WriteFromSlots(stretches, *shared, out);
  return run.Count();
}

}  // namespace cli
