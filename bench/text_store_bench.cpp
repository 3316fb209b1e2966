// The output list's store at ten million lines and at a run of the largest count: appending,
// seeking, an edit in the middle and its undo, copying everything.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "engine/series_run.h"
#include "ui/output_list/store/edit_history.h"
#include "ui/output_list/store/text_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// The kernel counts this file in pages, total size first and resident second, so the first number
// is read only to reach the second. If the file can't be opened, the result is 0.
std::uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Microseconds per call of `operation`, over enough calls to be measured.
template <class Operation>
double Microseconds(Operation operation, int calls = 1000) {
  // The volatile sum makes every result count as used, so the compiler can't drop the calls being
  // timed.
  volatile std::uint64_t sink = 0;
  const auto begin = Clock::now();
  for (int i = 0; i < calls; ++i) sink = sink + operation();
  const auto end = Clock::now();
  return std::chrono::duration<double, std::micro>(end - begin).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::stol(argv[1]) : 10000000;
  output_list::TextStore store;
  output_list::EditHistory history;

  // The worked example's lines: ITEM8-A, ITEM11-A, ...
  const std::uint64_t residentBefore = ResidentBytes();
  const auto appendBegin = Clock::now();
  // Digits start at offset 4, after "ITEM". The longest, -2147483648, takes 11 characters, so with
  // "-A" a line ends by offset 17 of 32.
  char line[32] = "ITEM";
  std::uint32_t value = 5;
  for (long n = 0; n < lines; ++n) {
    value += 3;
    char* end = std::to_chars(line + 4, line + 20, static_cast<std::int32_t>(value)).ptr;
    end[0] = '-';
    end[1] = 'A';
    // The view carries the length, so no terminator is written: for 8, `end` is at offset 5 and
    // the view is the 7 bytes of ITEM8-A.
    store.AppendLine(std::string_view(line, static_cast<std::size_t>(end + 2 - line)));
  }
  const auto appendEnd = Clock::now();
  const std::uint64_t grown = ResidentBytes() - residentBefore;
  std::printf(
      "AppendLine: %.1f ns a line over %ld lines; %.2f bytes a line of text, %.2f stored, "
      "%.2f resident\n",
      std::chrono::duration<double, std::nano>(appendEnd - appendBegin).count() / lines, lines,
      double(store.Size()) / lines, double(store.StoredBytes()) / lines, double(grown) / lines);

  const std::uint64_t middleLine = static_cast<std::uint64_t>(lines) / 2;
  const std::uint64_t lastLine = store.LineCount() - 1;
  for (const std::uint64_t at : {middleLine, lastLine}) {
    // The text is all ASCII, so this byte offset is also its count of UTF-16 units and can be
    // passed to OffsetAtUtf16 unchanged.
    const std::uint64_t offset = store.LineStart(at);
    std::printf(
        "at line %llu: LineStart %.2f us, LineOf %.2f us, Utf16Before %.2f us, "
        "OffsetAtUtf16 %.2f us\n",
        static_cast<unsigned long long>(at), Microseconds([&] { return store.LineStart(at); }),
        Microseconds([&] { return store.LineOf(offset); }),
        Microseconds([&] { return store.Utf16Before(offset); }),
        Microseconds([&] { return store.OffsetAtUtf16(offset); }));
  }

  // Three bytes in lies between the E and the M of ITEM, so the insertion splits existing text
  // instead of landing on a line boundary.
  const std::uint64_t middle = store.LineStart(middleLine) + 3;
  const auto insertBegin = Clock::now();
  store.Insert(middle, "x");
  // Nothing was removed and one byte was added; Undo below relies on this record, and its cost
  // counts in the insert's time.
  history.Record(middle, output_list::TextSlice(), 1, true);
  const auto insertEnd = Clock::now();
  history.Undo(store);
  const auto undoEnd = Clock::now();
  std::printf("insert in the middle %.1f us, its undo %.1f us\n",
              std::chrono::duration<double, std::micro>(insertEnd - insertBegin).count(),
              std::chrono::duration<double, std::micro>(undoEnd - insertEnd).count());

  // Typing scattered over the whole text: the store stays compact whatever the edits.
  std::mt19937 random(1);
  const auto editsBegin = Clock::now();
  constexpr int kEdits = 20000;
  for (int edit = 0; edit < kEdits; ++edit) {
    // The size is read anew for each edit and `at` stays below it, so the cut of [at, at + 1)
    // can't run past the end.
    const std::uint64_t at = random() % store.Size();
    // Insertions and one-byte cuts alternate, 10000 of each, so the text ends at the size it began
    // with.
    if (edit % 2 == 0) {
      store.Insert(at, "x");
    } else {
      history.Record(at, store.Cut(at, at + 1), 0, true);
      history.CloseStep();
    }
  }
  const auto editsEnd = Clock::now();
  // Cleared after the clock stops but before memory is read, so the cut texts held by the history
  // don't count towards the store's figure.
  history.Clear();
  std::printf(
      "%d edits at random places: %.1f us each; then %.2f bytes a line stored, %.2f "
      "resident, in %llu pieces\n",
      kEdits, std::chrono::duration<double, std::micro>(editsEnd - editsBegin).count() / kEdits,
      double(store.StoredBytes()) / lines, double(ResidentBytes() - residentBefore) / lines,
      static_cast<unsigned long long>(store.PieceCount()));

  std::printf("Copy of everything %.1f us\n",
              Microseconds([&] { return store.Copy(0, store.Size()).Size(); }, 20));

  // A run of the largest count after the stored lines.
  constexpr engine::Integer kLargest = std::numeric_limits<engine::Integer>::max();
  output_list::TextStore runStore;
  runStore.AppendRun(std::make_shared<const engine::SeriesRun>(
      std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, kLargest));
  // The text ends in a break, which leaves an empty line at LineCount() - 1; the last line with
  // text is the one before it.
  const std::uint64_t runLast = runStore.LineCount() - 2;
  const std::uint64_t runEnd = runStore.Size() - 1;  // Size() itself is answered at once
  std::printf(
      "run of %d lines: LineStart of the last line %.2f us, Line of it %.2f us, "
      "LineOf(end - 1) %.2f us, Utf16Before(end - 1) %.2f us, OffsetAtUtf16(end - 1) "
      "%.2f us\n",
      kLargest, Microseconds([&] { return runStore.LineStart(runLast); }),
      Microseconds([&] { return runStore.Line(runLast).size(); }),
      Microseconds([&] { return runStore.LineOf(runEnd); }),
      Microseconds([&] { return runStore.Utf16Before(runEnd); }),
      Microseconds([&] { return runStore.OffsetAtUtf16(runEnd); }));
  const std::uint64_t runMiddle = runStore.LineStart(kLargest / 2) + 2;
  const auto runInsertBegin = Clock::now();
  runStore.Insert(runMiddle, "x");
  const auto runInsertEnd = Clock::now();
  // The inserted "x" adds no line, so LineCount() - 2 is still the run's last line.
  std::printf("typing into the middle of the run %.1f us; last line reads %s\n",
              std::chrono::duration<double, std::micro>(runInsertEnd - runInsertBegin).count(),
              runStore.Line(runStore.LineCount() - 2).c_str());
  return 0;
}
