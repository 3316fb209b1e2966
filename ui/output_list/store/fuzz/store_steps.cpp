// Runs the fuzzer's steps on the output list's document as its widget calls it, and on a plain
// string by hand; after each step every count and position is compared, and undo and redo are
// held to the texts the document had. A step may run short of memory (every allocation from a
// chosen one on fails): it must then change nothing, text and history alike. Refusals for the
// capacity must come exactly when the new bytes do not fit.
#include "ui/output_list/store/fuzz/store_steps.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/failures.h"
#include "engine/series_run.h"
#include "engine/tests/failing_allocation.h"
#include "ui/output_list/store/document.h"
#include "ui/output_list/store/fuzz/plain_history.h"
#include "ui/output_list/store/fuzz/step_decoder.h"
#include "ui/output_list/store/fuzz/store_checks.h"

namespace output_list {
namespace {

using engine::Integer;

// Capacities small enough to be reached often, and large enough for texts of several chunks.
constexpr std::array<std::uint64_t, 8> kCapacities = {0, 8, 60, 300, 2000, 9000, 40000, 100000};
// Runs cost no capacity; the plain string stays this small so that every step is checked quickly.
constexpr std::size_t kLongestText = std::size_t{1} << 17;
constexpr std::uint64_t kMostSteps = 4000;

const char* NameOf(StoreStep step) {
  constexpr std::array<const char*, kStoreStepKinds> kNames = {
      "Type",       "Paste", "Erase", "Delete",  "Append",    "Cut",  "Copy",
      "PasteSlice", "Undo",  "Redo",  "Replace", "MoveCaret", "Read", "Release"};
  return kNames[static_cast<std::size_t>(step)];
}

// The output list's append rule on the string.
void AppendByRule(std::string& text, std::string_view line) {
  if (text.empty() || text.back() == '\n') {
    text.append(line).append("\n");
  } else {
    text.append("\n").append(line);
  }
}

class StepRunner {
 public:
  StepRunner(StepDecoder& input, StoreStepsReport& report, std::uint64_t capacity)
      : input_(input), report_(report), document_(capacity) {}

  void Run() {
    for (; !input_.AtEnd() && step_ < kMostSteps; ++step_) {
      kind_ = input_.Step();
      ++report_.steps[static_cast<std::size_t>(kind_)];
      failing_ = input_.FailsAllocation(allowed_);
      RunStep();
      CheckText(Store(), text_, Index(), step_);
      for (const Clipboard& clipboard : clipboards_) CheckSlice(clipboard.slice, clipboard.text);
    }
  }

  std::string Where() const {
    return "step " + std::to_string(step_) + " (" + NameOf(kind_) + "): ";
  }

 private:
  struct Clipboard {
    TextSlice slice;
    std::string text;
  };

  const TextStore& Store() const { return document_.Store(); }

  void RunStep() {
    switch (kind_) {
      case StoreStep::Type: {
        // Often where the last edit ended, so that typing goes on after a paste or typing.
        const auto [begin, end] = input_.Byte() % 2 ? Selection() : std::pair{caret_, caret_};
        Edit(begin, end, input_.NewText(false, 0), EditKind::Typed);
        break;
      }
      case StoreStep::Paste: {
        const auto [begin, end] = Selection();
        Edit(begin, end, input_.NewText(true, Room()), EditKind::Pasted);
        break;
      }
      case StoreStep::Erase:
        Erase();
        break;
      case StoreStep::Delete: {
        const auto [begin, end] = Selection();
        Edit(begin, end, {}, EditKind::Pasted);
        break;
      }
      case StoreStep::Replace: {
        const auto [begin, end] = Selection();
        Edit(begin, end, input_.NewText(true, Room()), EditKind::Replaced);
        break;
      }
      case StoreStep::Append:
        Append();
        break;
      case StoreStep::Cut:
      case StoreStep::Copy: {
        Clipboard& clipboard = clipboards_[input_.Byte() % clipboards_.size()];
        const auto [begin, end] = Selection();
        if (begin == end) break;
        TextSlice copy;
        if (!Attempt(0, false, [&, from = begin, to = end] { copy = Store().Copy(from, to); })) {
          break;
        }
        clipboard.slice = std::move(copy);
        clipboard.text = text_.substr(begin, end - begin);
        if (kind_ == StoreStep::Cut) {
          failing_ = input_.FailsAllocation(allowed_);
          Edit(begin, end, {}, EditKind::Pasted);
        }
        break;
      }
      case StoreStep::PasteSlice: {
        const Clipboard& clipboard = clipboards_[input_.Byte() % clipboards_.size()];
        const auto [begin, end] = Selection();
        if (clipboard.slice.Empty()) break;
        Edit(begin, end, clipboard.text, EditKind::Pasted, &clipboard.slice);
        break;
      }
      case StoreStep::Undo:
      case StoreStep::Redo:
        UndoOrRedo(kind_ == StoreStep::Undo);
        break;
      case StoreStep::MoveCaret:
        caret_ = Position();
        break;
      case StoreStep::Read:
        Read();
        break;
      case StoreStep::Release:
        clipboards_[input_.Byte() % clipboards_.size()] = Clipboard();
        break;
    }
  }

  const PlainIndex& Index() {
    if (!index_) index_.emplace(text_);
    return *index_;
  }
  void TextChanged() { index_.reset(); }
  std::size_t Room() const { return kLongestText - std::min(kLongestText, text_.size()); }

  // A position drawn from the input, found through the store, checked against the string, and
  // moved to the start of its character as the caret is.
  std::uint64_t Position() {
    const StepDecoder::Position drawn = input_.NextPosition();
    const PlainIndex& index = Index();
    const std::uint64_t extent = drawn.inUnits ? index.Units() : text_.size();
    std::uint64_t value = 0;
    switch (drawn.from) {
      case 0:
        value = drawn.number % (extent + 1);
        break;
      case 1:
        value = extent - drawn.number % (extent + 1);
        break;
      case 2:
        value = extent * drawn.number / 0xFFFF;
        break;
      default: {
        const std::uint64_t start = index.LineStart(drawn.number % index.Lines());
        value = drawn.inUnits ? index.Utf16Before(start) : start;
      }
    }
    if (drawn.inUnits) {
      ++report_.utf16Positions;
      const std::uint64_t at = Store().OffsetAtUtf16(value);
      ExpectEqualAt("OffsetAtUtf16", value, at, index.OffsetAtUtf16(value));
      return at;
    }
    const std::uint64_t units = Store().Utf16Before(value);
    ExpectEqualAt("Utf16Before", value, units, index.Utf16Before(value));
    const std::uint64_t at = Store().OffsetAtUtf16(units);
    ExpectEqualAt("OffsetAtUtf16", units, at, index.CharacterStart(value));
    return at;
  }

  // A selection: as often empty (a caret) as not.
  std::pair<std::uint64_t, std::uint64_t> Selection() {
    const std::uint64_t anchor = Position();
    if (input_.Byte() % 2 == 0) return {anchor, anchor};
    const std::uint64_t caret = Position();
    return {std::min(anchor, caret), std::max(anchor, caret)};
  }

  // Calls the document, short of memory when the step is. A refusal must change nothing; one
  // for the capacity must come exactly when `need` new bytes do not fit, unless `mayMakeRoom`
  // (the appends, which take the history's room). False when it was refused.
  template <class Call>
  bool Attempt(std::uint64_t need, bool mayMakeRoom, Call&& call) {
    const std::uint64_t room =
        Store().Capacity() - std::min(Store().Capacity(), Store().StoredBytes());
    const bool couldUndo = document_.CanUndo();
    const bool couldRedo = document_.CanRedo();
    bool refused = false;
    if (failing_) failing_allocation::FailAfter(allowed_);
    try {
      call();
    } catch (const engine::EOutOfMemory&) {
      refused = true;
    } catch (...) {
      failing_allocation::Stop();
      throw;
    }
    failing_allocation::Stop();
    const bool failed = failing_ && failing_allocation::Failed();
    failing_ = false;
    if (refused) {
      if (failed) {
        ++report_.failedAllocations;
      } else {
        ++report_.outOfMemory;
        if (need <= room) {
          Fail("an edit of " + std::to_string(need) + " new bytes was refused with " +
               std::to_string(room) + " bytes of room");
        }
      }
      // All or nothing: the text and the history as they were.
      CheckText(Store(), text_, Index(), step_);
      Expect(document_.CanUndo() == couldUndo && document_.CanRedo() == couldRedo,
             "a refused edit changed what can be undone or redone");
      return false;
    }
    if (!failed && !mayMakeRoom && need > room) {
      Fail("an edit of " + std::to_string(need) + " new bytes was taken with only " +
           std::to_string(room) + " bytes of room");
    }
    return true;
  }

  // Takes [begin, end) out and puts `inserted` (or `slice`, which holds it) in.
  void Edit(std::uint64_t begin, std::uint64_t end, const std::string& inserted, EditKind kind,
            const TextSlice* slice = nullptr) {
    if (begin == end && inserted.empty()) return;
    const std::uint64_t line = Index().LineOf(begin);
    DocumentChange change;
    const bool done = Attempt(slice ? 0 : inserted.size(), false, [&] {
      change = slice ? document_.Replace(begin, end, *slice, kind)
                     : document_.Replace(begin, end, inserted, kind);
    });
    if (!done) return;
    Expect(change.changed, "an edit says it changed nothing");
    ExpectEqual("the change's offset", change.at, begin);
    ExpectEqual("the change's bytes taken out", change.removedBytes, end - begin);
    ExpectEqual("the change's bytes put in", change.insertedBytes, inserted.size());
    ExpectEqual("the change's counted bytes taken out", change.removed.bytes, end - begin);
    ExpectEqual("the change's counted bytes put in", change.inserted.bytes, inserted.size());
    ExpectEqual("the change's first line", change.firstLine, line);
    text_.replace(begin, end - begin, inserted);
    TextChanged();
    caret_ = begin + inserted.size();
    ExpectEqual("the breaks put in", change.inserted.breaks,
                Index().LineOf(caret_) - Index().LineOf(begin));
    plain_.Edited(text_, kind != EditKind::Typed);
  }

  // Backspace takes the code point before the caret, Delete the character after it; typed one
  // after the other they may make one step.
  void Erase() {
    const std::uint64_t caret = input_.Byte() % 2 ? Position() : caret_;
    const EditKind kind = input_.Byte() % 4 ? EditKind::Typed : EditKind::Pasted;
    if (input_.Byte() % 2 == 0) {
      if (caret == 0) return;
      std::uint64_t from = Store().OffsetAtUtf16(Store().Utf16Before(caret) - 1);
      if (from == caret) from = caret - 1;
      const PlainIndex& index = Index();
      ExpectEqualAt("the code point before", caret, from,
                    index.OffsetAtUtf16(index.Utf16Before(caret) - 1));
      Edit(from, caret, {}, kind);
      return;
    }
    if (caret == text_.size()) return;
    const std::uint64_t to = caret + CharacterLength(static_cast<unsigned char>(text_[caret]));
    Edit(caret, to, {}, kind);
  }

  // A series output: lines and runs appended in a group, one step.
  void Append() {
    if (!Attempt(0, false, [&] { document_.BeginAppends(); })) return;
    Expect(!document_.CanUndo() && !document_.CanRedo(), "an undo or redo offered while appending");
    const std::string before = text_;
    bool madeRoom = false;
    for (int item = 0, items = 1 + input_.Byte() % 4; item < items; ++item) {
      failing_ = input_.FailsAllocation(allowed_);
      std::string appended = text_;
      std::uint64_t need = 0;
      bool done = false;
      if (input_.Byte() % 2 == 0) {
        const std::string line = input_.NewLine();
        AppendByRule(appended, line);
        if (appended.size() > kLongestText) continue;
        need = line.size() + 1;
        done = Attempt(need, true, [&] { document_.AppendLine(line); });
      } else {
        const std::shared_ptr<const engine::SeriesRun> run = input_.NewRun();
        for (Integer line = 0; line < run->Count() && appended.size() <= kLongestText; ++line) {
          AppendByRule(appended, run->LineAt(line));
        }
        if (appended.size() > kLongestText) continue;
        // After an open last line the first line of the run is stored with the break before it.
        if (!text_.empty() && text_.back() != '\n') {
          const std::string first = run->LineAt(0);
          need = first.empty() || first.back() == '\n' ? 1 + first.size() : 1;
        }
        done = Attempt(need, true, [&] { document_.AppendRun(run); });
      }
      if (!done) continue;
      madeRoom = madeRoom || need > 0;
      text_ = std::move(appended);
      TextChanged();
      CheckText(Store(), text_, Index(), step_);
    }
    const DocumentChange change = document_.EndAppends();
    Expect(change.changed == (text_ != before), "the appends' change is not what they did");
    if (!change.changed) return;
    ExpectEqual("the appends' offset", change.at, before.size());
    ExpectEqual("the appends' bytes", change.insertedBytes, text_.size() - before.size());
    caret_ = text_.size();
    // Appends may give the oldest steps back whenever they store bytes.
    if (madeRoom) plain_.MayHaveDropped();
    plain_.Edited(text_, true);
  }

  void UndoOrRedo(bool undo) {
    plain_.CheckCan(document_.CanUndo(), document_.CanRedo());
    if (!(undo ? document_.CanUndo() : document_.CanRedo())) return;
    const std::string before = text_;
    DocumentChange change;
    // Neither makes bytes: only memory running out may refuse one.
    if (!Attempt(0, false, [&] { change = undo ? document_.Undo() : document_.Redo(); })) return;
    std::string after;
    Store().Read(0, Store().Size(), [&](std::string_view part) {
      after.append(part);
      return true;
    });
    // What the change says was taken out and put in is all that differs.
    Expect(change.changed, "an undo or redo says it changed nothing");
    Expect(change.at <= after.size() && change.at + change.removedBytes <= before.size() &&
               before.size() - change.removedBytes + change.insertedBytes == after.size(),
           "the undo's or redo's change does not fit the texts");
    Expect(before.compare(0, change.at, after, 0, change.at) == 0 &&
               before.compare(change.at + change.removedBytes, std::string::npos, after,
                              change.at + change.insertedBytes) == 0,
           "the undo or redo changed the text outside the change it gives");
    text_ = std::move(after);
    TextChanged();
    caret_ = change.at + change.insertedBytes;
    if (undo) {
      plain_.Undone(text_);
    } else {
      plain_.Redone(text_);
    }
  }

  // Text made of a stretch, a line or a clipboard: refused exactly when it is more than the
  // capacity.
  void Read() {
    const std::uint8_t what = input_.Byte() % 4;
    if (what == 0 || what == 1) {
      std::uint64_t begin = 0;
      std::uint64_t end = 0;
      std::uint64_t line = 0;
      if (what == 0) {
        std::tie(begin, end) = Selection();
      } else {
        const PlainIndex& index = Index();
        line = input_.Number(2) % index.Lines();
        begin = index.LineStart(line);
        end = index.LineEnd(line);
      }
      const std::string plain = text_.substr(begin, end - begin);
      std::optional<std::string> made;
      try {
        made = what == 0 ? Store().Text(begin, end) : Store().Line(line);
      } catch (const engine::EOutOfMemory&) {
      }
      Expect(made.has_value() == (plain.size() <= Store().Capacity()),
             "Text is refused, or made, against the capacity rule");
      Expect(!made || *made == plain, "Text differs from the string");
      return;
    }
    if (what == 2) {
      // Read stops where its visitor asks.
      const auto [begin, end] = Selection();
      const int stretches = 1 + input_.Byte() % 3;
      int seen = 0;
      std::string read;
      Store().Read(begin, end, [&](std::string_view part) {
        read.append(part);
        return ++seen < stretches;
      });
      Expect(seen <= stretches, "Read went on after its visitor stopped");
      Expect(text_.compare(begin, read.size(), read) == 0 && begin + read.size() <= end,
             "Read gives bytes that differ from the string");
      if (seen < stretches) ExpectEqual("the bytes Read gave", read.size(), end - begin);
      return;
    }
    const Clipboard& clipboard = clipboards_[input_.Byte() % clipboards_.size()];
    std::optional<std::string> made;
    try {
      made = clipboard.slice.Text();
    } catch (const engine::EOutOfMemory&) {
    }
    Expect(made.has_value() == (clipboard.text.size() <= Store().Capacity()),
           "a slice's text is refused, or made, against the capacity rule");
    Expect(!made || *made == clipboard.text, "a slice's text differs from the string");
  }

  StepDecoder& input_;
  StoreStepsReport& report_;
  std::uint64_t step_ = 0;
  StoreStep kind_ = StoreStep::Type;
  bool failing_ = false;
  long allowed_ = 0;

  Document document_;
  std::array<Clipboard, 2> clipboards_;
  std::uint64_t caret_ = 0;

  std::string text_;
  std::optional<PlainIndex> index_;
  PlainHistory plain_;
};

}  // namespace

StoreStepsReport RunStoreSteps(const std::uint8_t* data, std::size_t size) {
  StoreStepsReport report;
  StepDecoder input(data, size);
  const std::uint64_t capacity = kCapacities[input.Byte() % kCapacities.size()];
  StepRunner runner(input, report, capacity);
  try {
    runner.Run();
  } catch (const Mismatch& mismatch) {
    report.mismatch = runner.Where() + mismatch.what;
  } catch (const std::exception& failure) {
    report.mismatch = runner.Where() + "unexpected failure: " + failure.what();
  }
  return report;
}

}  // namespace output_list
