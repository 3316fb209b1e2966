// The store's steps against a plain string: each step is carried out on the store and its history
// as the output list's widget does it, and on the string by hand; then every count and position
// is compared. Capacity refusals must come exactly when the new bytes do not fit, and change
// nothing.
#include "ui/output_list/store/fuzz/store_steps.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/failures.h"
#include "engine/series_operator.h"
#include "engine/series_run.h"
#include "ui/output_list/store/edit_history.h"
#include "ui/output_list/store/text_store.h"

namespace output_list {
namespace {

using engine::Integer;

// Capacities small enough to be reached often, and large enough for texts of several chunks.
constexpr std::array<std::uint64_t, 8> kCapacities = {0, 8, 60, 300, 2000, 9000, 40000, 100000};
// Runs cost no capacity; the plain string stays this small so that every step is checked quickly.
constexpr std::size_t kLongestText = std::size_t{1} << 17;
constexpr std::uint64_t kMostSteps = 4000;
// Texts up to this size keep a copy of themselves in each history step, to check that an undo
// gives back the text as it was before the step.
constexpr std::size_t kLongestSnapshot = 4096;

constexpr std::array<std::string_view, 8> kCharacters = {"a", "\n", "é", "中", "😀", "b", " ", "7"};
constexpr std::array<engine::SeriesOperator, 4> kOperators = {
    engine::SeriesOperator::Add, engine::SeriesOperator::Subtract, engine::SeriesOperator::Multiply,
    engine::SeriesOperator::Divide};

const char* NameOf(StoreStep step) {
  constexpr std::array<const char*, kStoreStepKinds> kNames = {
      "Type",       "Paste", "Erase", "Delete",    "Append",     "Cut",  "Copy",
      "PasteSlice", "Undo",  "Redo",  "CloseStep", "DropOldest", "Read", "Release"};
  return kNames[static_cast<std::size_t>(step)];
}

// The input, read a byte at a time; past its end every byte reads 0.
class StepBytes {
 public:
  StepBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t Number(int bytes) {
    std::uint32_t number = 0;
    for (int i = 0; i < bytes; ++i) number = number << 8 | Byte();
    return number;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Mismatch {
  std::string what;
};

[[noreturn]] void Fail(std::string what) {
  throw Mismatch{std::move(what)};
}

void Expect(bool holds, std::string_view what) {
  if (!holds) Fail(std::string(what));
}

void ExpectEqual(std::string_view what, std::uint64_t store, std::uint64_t plain) {
  if (store != plain) {
    Fail(std::string(what) + ": the store gives " + std::to_string(store) + ", the string " +
         std::to_string(plain));
  }
}

// The same for what(argument), the message made only when they differ.
void ExpectEqualAt(std::string_view what, std::uint64_t argument, std::uint64_t store,
                   std::uint64_t plain) {
  if (store != plain)
    ExpectEqual(std::string(what) + "(" + std::to_string(argument) + ")", store, plain);
}

std::size_t CharacterLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The plain string's positions, worked out a character at a time.
class PlainIndex {
 public:
  explicit PlainIndex(const std::string& text) : size_(text.size()) {
    utf16Before_.resize(text.size() + 1);
    lineStarts_.push_back(0);
    std::uint64_t units = 0;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t length =
          std::min(CharacterLength(static_cast<unsigned char>(text[at])), text.size() - at);
      std::fill_n(utf16Before_.begin() + static_cast<std::ptrdiff_t>(at), length, units);
      const std::uint64_t characterUnits = length == 4 ? 2 : 1;
      for (std::uint64_t unit = 0; unit < characterUnits; ++unit) offsetOfUnit_.push_back(at);
      units += characterUnits;
      if (text[at] == '\n') lineStarts_.push_back(at + 1);
      at += length;
    }
    utf16Before_[text.size()] = units;
  }

  std::uint64_t Units() const { return offsetOfUnit_.size(); }
  std::uint64_t Lines() const { return lineStarts_.size(); }
  std::uint64_t LineStart(std::uint64_t line) const { return lineStarts_[line]; }
  std::uint64_t LineEnd(std::uint64_t line) const {
    return line + 1 < Lines() ? lineStarts_[line + 1] - 1 : size_;
  }
  std::uint64_t LineOf(std::uint64_t offset) const {
    return static_cast<std::uint64_t>(
        std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin() - 1);
  }
  // A byte inside a character counts as the character's start.
  std::uint64_t Utf16Before(std::uint64_t offset) const { return utf16Before_[offset]; }
  std::uint64_t OffsetAtUtf16(std::uint64_t unit) const {
    return unit < Units() ? offsetOfUnit_[unit] : size_;
  }
  std::uint64_t CharacterStart(std::uint64_t offset) const {
    return OffsetAtUtf16(Utf16Before(offset));
  }

 private:
  std::uint64_t size_;
  std::vector<std::uint64_t> utf16Before_;   // for each byte offset and the end
  std::vector<std::uint64_t> offsetOfUnit_;  // the start of the character holding each unit
  std::vector<std::uint64_t> lineStarts_;
};

// The edit history's rules on strings: which edits make one step, and what undoing a step
// takes out and puts back.
class PlainHistory {
 public:
  static std::optional<std::string> Snapshot(const std::string& text) {
    if (text.size() > kLongestSnapshot) return std::nullopt;
    return text;
  }

  // `before` is the text before the edit, when small (see Snapshot). Typed text joins the last
  // step when it goes on right after the text that step put in last, with nothing put in since;
  // `continuable` tells whether typing may go on after what this edit puts in.
  void Record(std::uint64_t at, std::string removed, std::uint64_t inserted, bool typing,
              bool continuable, std::optional<std::string> before) {
    redo_.clear();
    const std::uint64_t goesOnAt = continuable ? at + inserted : kNoContinuation;
    if (!undo_.empty() && removed.empty() && inserted > 0) {
      Step& last = undo_.back();
      if (typing && last.goesOnAt == at && last.insertion == insertions_) {
        last.takeOut += inserted;
        last.goesOnAt = goesOnAt;
        last.insertion = ++insertions_;
        stepOpen_ = true;
        return;
      }
    }
    if (stepOpen_ && !undo_.empty()) {
      Step& last = undo_.back();
      if (typing && last.typing && inserted == 0 && last.takeOut == 0 && !removed.empty()) {
        if (at + removed.size() == last.at) {
          last.putBack = removed + last.putBack;
          last.at = at;
          return;
        }
        if (at == last.at) {
          last.putBack += removed;
          return;
        }
      }
    }
    if (removed.empty() && inserted == 0) return;
    Step step{at, std::move(removed), inserted, typing, std::move(before)};
    if (inserted > 0) {
      step.goesOnAt = goesOnAt;
      step.insertion = ++insertions_;
    }
    undo_.push_back(std::move(step));
    // Backspace and Delete go on within the step only while nothing else comes between.
    stepOpen_ = typing;
  }
  void CloseStep() {
    stepOpen_ = false;
    if (!undo_.empty()) undo_.back().goesOnAt = kNoContinuation;
  }
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

  EditedRange Undo(std::string& text) { return Reverse(text, undo_, redo_); }
  EditedRange Redo(std::string& text) { return Reverse(text, redo_, undo_); }

  bool DropOldest() {
    if (!undo_.empty()) {
      undo_.pop_front();
      if (undo_.empty()) stepOpen_ = false;
      return true;
    }
    if (!redo_.empty()) {
      redo_.erase(redo_.begin());
      return true;
    }
    return false;
  }

 private:
  struct Step {
    std::uint64_t at = 0;
    std::string putBack;
    std::uint64_t takeOut = 0;
    bool typing = false;
    std::optional<std::string> before;         // the text the step leaves when reversed, when small
    std::uint64_t goesOnAt = kNoContinuation;  // where typed text joins the step
    std::uint64_t insertion = 0;               // which insertion put in the text it joins
  };
  static constexpr std::uint64_t kNoContinuation = UINT64_MAX;

  // Carries out the last step of `from` on `text`, checks that it gives back the text from
  // before the step, and moves the step that reverses it to `to`.
  EditedRange Reverse(std::string& text, std::deque<Step>& from, std::deque<Step>& to) {
    const Step& step = from.back();
    Step reversed{step.at, text.substr(step.at, step.takeOut), step.putBack.size(), false,
                  Snapshot(text)};
    // Where typing may go on is kept as the step goes to the other list and back.
    reversed.goesOnAt = step.goesOnAt;
    reversed.insertion = step.insertion;
    text.replace(step.at, step.takeOut, step.putBack);
    if (step.before && text != *step.before) {
      Fail("the history's step does not give back the text from before it");
    }
    from.pop_back();
    EditedRange range;
    range.begin = reversed.at;
    range.end = reversed.at + reversed.takeOut;
    to.push_back(std::move(reversed));
    stepOpen_ = false;
    return range;
  }

  std::deque<Step> undo_;
  std::deque<Step> redo_;
  bool stepOpen_ = false;
  std::uint64_t insertions_ = 0;
};

class StepRunner {
 public:
  StepRunner(StepBytes& bytes, StoreStepsReport& report, std::uint64_t capacity)
      : bytes_(bytes), report_(report), store_(capacity) {}

  void Run() {
    for (; !bytes_.AtEnd() && step_ < kMostSteps; ++step_) {
      kind_ = static_cast<StoreStep>(bytes_.Byte() % kStoreStepKinds);
      ++report_.steps[static_cast<std::size_t>(kind_)];
      RunStep();
      CheckAll();
    }
    LetGoOfEverything();
  }

  std::string Where() const {
    return "step " + std::to_string(step_) + " (" + NameOf(kind_) + "): ";
  }

 private:
  struct Clipboard {
    TextSlice slice;
    std::string text;
  };

  void RunStep() {
    switch (kind_) {
      case StoreStep::Type: {
        const auto [begin, end] = Selection();
        ReplaceBy(begin, end, NewText(false), nullptr, true);
        break;
      }
      case StoreStep::Paste: {
        const auto [begin, end] = Selection();
        ReplaceBy(begin, end, NewText(true), nullptr, false);
        break;
      }
      case StoreStep::Erase:
        Erase();
        break;
      case StoreStep::Delete: {
        const auto [begin, end] = Selection();
        ReplaceBy(begin, end, {}, nullptr, false);
        break;
      }
      case StoreStep::Append:
        Append();
        break;
      case StoreStep::Cut:
      case StoreStep::Copy: {
        Clipboard& clipboard = clipboards_[bytes_.Byte() % clipboards_.size()];
        const auto [begin, end] = Selection();
        if (begin == end) break;
        clipboard.slice = store_.Copy(begin, end);
        clipboard.text = text_.substr(begin, end - begin);
        CheckSlice(clipboard);
        if (kind_ == StoreStep::Cut) ReplaceBy(begin, end, {}, nullptr, false);
        break;
      }
      case StoreStep::PasteSlice: {
        const Clipboard& clipboard = clipboards_[bytes_.Byte() % clipboards_.size()];
        const auto [begin, end] = Selection();
        if (clipboard.slice.Empty()) break;
        ReplaceBy(begin, end, clipboard.text, &clipboard.slice, false);
        break;
      }
      case StoreStep::Undo:
      case StoreStep::Redo:
        UndoOrRedo(kind_ == StoreStep::Undo);
        break;
      case StoreStep::CloseStep:
        history_.CloseStep();
        plainHistory_.CloseStep();
        break;
      case StoreStep::DropOldest:
        Expect(history_.DropOldest() == plainHistory_.DropOldest(),
               "DropOldest does not say what the plain history says");
        break;
      case StoreStep::Read:
        Read();
        break;
      case StoreStep::Release:
        clipboards_[bytes_.Byte() % clipboards_.size()] = Clipboard();
        break;
    }
  }

  const PlainIndex& Index() {
    if (!index_) index_.emplace(text_);
    return *index_;
  }
  void TextChanged() { index_.reset(); }

  // A position drawn from the input: from the start, from the end, in proportion or at a line's
  // start, in bytes or in UTF-16 units. Found through the store, checked against the string, and
  // moved to the start of its character as the caret is.
  std::uint64_t Position() {
    const std::uint8_t how = bytes_.Byte();
    const std::uint32_t number = bytes_.Number(2);
    const PlainIndex& index = Index();
    const bool inUnits = how & 1;
    const std::uint64_t extent = inUnits ? index.Units() : text_.size();
    std::uint64_t value = 0;
    switch ((how >> 1) % 4) {
      case 0:
        value = number % (extent + 1);
        break;
      case 1:
        value = extent - number % (extent + 1);
        break;
      case 2:
        value = extent * number / 0xFFFF;
        break;
      default: {
        const std::uint64_t start = index.LineStart(number % index.Lines());
        value = inUnits ? index.Utf16Before(start) : start;
      }
    }
    if (inUnits) {
      ++report_.utf16Positions;
      const std::uint64_t at = store_.OffsetAtUtf16(value);
      ExpectEqualAt("OffsetAtUtf16", value, at, index.OffsetAtUtf16(value));
      return at;
    }
    const std::uint64_t units = store_.Utf16Before(value);
    ExpectEqualAt("Utf16Before", value, units, index.Utf16Before(value));
    const std::uint64_t at = store_.OffsetAtUtf16(units);
    ExpectEqualAt("OffsetAtUtf16", units, at, index.CharacterStart(value));
    return at;
  }

  // A selection: as often empty (a caret) as not.
  std::pair<std::uint64_t, std::uint64_t> Selection() {
    const std::uint64_t anchor = Position();
    if (bytes_.Byte() % 2 == 0) return {anchor, anchor};
    const std::uint64_t caret = Position();
    return {std::min(anchor, caret), std::max(anchor, caret)};
  }

  // A few characters, or when `mayBeLong` sometimes many repeats of them.
  std::string NewText(bool mayBeLong) {
    const std::uint8_t shape = bytes_.Byte();
    std::string pattern;
    for (int i = 0, count = 1 + shape % 8; i < count; ++i) {
      pattern += kCharacters[bytes_.Byte() % kCharacters.size()];
    }
    if (!mayBeLong || shape < 0x80) return pattern;
    const std::size_t room = kLongestText - std::min(kLongestText, text_.size());
    const std::size_t repeats =
        std::min<std::size_t>(1 + bytes_.Number(2) % 4096, room / pattern.size());
    std::string text;
    text.reserve(repeats * pattern.size());
    for (std::size_t i = 0; i < repeats; ++i) text += pattern;
    return text;
  }

  std::string NewLine() {
    std::string line;
    for (int i = 0, count = bytes_.Byte() % 9; i < count; ++i) {
      line += kCharacters[bytes_.Byte() % kCharacters.size()];
    }
    return line;
  }

  std::shared_ptr<const engine::SeriesRun> NewRun() {
    std::vector<engine::Text> parts(2 + bytes_.Byte() % 3);
    for (auto& part : parts) {
      for (int i = 0, count = bytes_.Byte() % 4; i < count; ++i) {
        part += kCharacters[bytes_.Byte() % kCharacters.size()];
      }
    }
    const engine::SeriesOperator op = kOperators[bytes_.Byte() % kOperators.size()];
    const auto first = static_cast<Integer>(bytes_.Number(4));
    const std::uint8_t stepShape = bytes_.Byte();
    auto step = static_cast<Integer>(static_cast<std::int8_t>(stepShape << 1) >> 1);
    if (stepShape & 0x80) step = static_cast<Integer>(bytes_.Number(4));
    // A series output refuses these before it makes a run.
    if (op == engine::SeriesOperator::Divide && (step == 0 || step == -1)) step = 2;
    const std::uint8_t countShape = bytes_.Byte();
    Integer count = 1 + countShape % 64;
    if (countShape >= 0xF0) count = 1 + static_cast<Integer>(bytes_.Number(2) % 2048);
    return std::make_shared<const engine::SeriesRun>(std::move(parts), op, first, step, count);
  }

  // The output list's append rule on the string.
  static void AppendByRule(std::string& text, std::string_view line) {
    if (text.empty() || text.back() == '\n') {
      text.append(line).append("\n");
    } else {
      text.append("\n").append(line);
    }
  }

  // Carries out an edit that makes `need` new bytes of stored text: it is refused exactly when
  // they do not fit beside the bytes stored now. Whether a refused edit changed nothing the
  // step's checks tell. False when it was refused.
  template <class Edit>
  bool FitsOrRefused(std::uint64_t need, Edit&& edit) {
    const std::uint64_t room = store_.Capacity() - store_.StoredBytes();
    try {
      edit();
    } catch (const engine::EOutOfMemory&) {
      ++report_.outOfMemory;
      if (need <= room) {
        Fail("an edit of " + std::to_string(need) + " new bytes was refused with " +
             std::to_string(room) + " bytes of room");
      }
      return false;
    }
    if (need > room) {
      Fail("an edit of " + std::to_string(need) + " new bytes was taken with only " +
           std::to_string(room) + " bytes of room");
    }
    return true;
  }

  // Takes [begin, end) out and puts `inserted` (or `slice`, which holds it) in, as one step of
  // the history, the way the widget does: the new text first, so that a refusal leaves the text
  // as it was, then the cut.
  void ReplaceBy(std::uint64_t begin, std::uint64_t end, const std::string& inserted,
                 const TextSlice* slice, bool typing) {
    if (begin == end && inserted.empty()) return;
    if (!inserted.empty()) {
      const bool fitted = FitsOrRefused(slice ? 0 : inserted.size(), [&] {
        if (slice) {
          store_.Insert(end, *slice);
        } else {
          store_.Insert(end, inserted);
        }
      });
      if (!fitted) return;
    }
    TextSlice removed;
    if (end > begin) removed = store_.Cut(begin, end);
    // As the widget: typing may go on after what came in, unless it ends with a line break.
    const bool continuable = !inserted.empty() && inserted.back() != '\n';
    history_.Record(begin, std::move(removed), inserted.size(), typing, continuable);
    if (!typing) history_.CloseStep();

    plainHistory_.Record(begin, text_.substr(begin, end - begin), inserted.size(), typing,
                         continuable, PlainHistory::Snapshot(text_));
    if (!typing) plainHistory_.CloseStep();
    text_.replace(begin, end - begin, inserted);
    TextChanged();
  }

  // Backspace takes the code point before the caret, Delete the character after it; typed one
  // after the other they make one step.
  void Erase() {
    const std::uint64_t caret = Position();
    if (bytes_.Byte() % 2 == 0) {
      if (caret == 0) return;
      std::uint64_t from = store_.OffsetAtUtf16(store_.Utf16Before(caret) - 1);
      if (from == caret) from = caret - 1;
      const PlainIndex& index = Index();
      ExpectEqualAt("the code point before", caret, from,
                    index.OffsetAtUtf16(index.Utf16Before(caret) - 1));
      ReplaceBy(from, caret, {}, nullptr, true);
      return;
    }
    if (caret == text_.size()) return;
    const std::uint64_t to = caret + CharacterLength(static_cast<unsigned char>(text_[caret]));
    ReplaceBy(caret, to, {}, nullptr, true);
  }

  // A series output: lines and runs appended, giving the history's oldest steps back while
  // there is no room, then recorded as one step.
  void Append() {
    const std::uint64_t start = store_.Size();
    std::optional<std::string> before = PlainHistory::Snapshot(text_);
    history_.CloseStep();
    plainHistory_.CloseStep();
    bool going = true;
    for (int item = 0, items = 1 + bytes_.Byte() % 4; going && item < items; ++item) {
      if (bytes_.Byte() % 2 == 0) {
        const std::string line = NewLine();
        if (text_.size() + line.size() + 1 > kLongestText) continue;
        going = AppendWithRoom(line.size() + 1, [&] {
          ExpectEqual("AppendLine's offset", store_.AppendLine(line), text_.size());
          AppendByRule(text_, line);
        });
      } else {
        const std::shared_ptr<const engine::SeriesRun> run = NewRun();
        std::string appended = text_;
        for (Integer line = 0; line < run->Count() && appended.size() <= kLongestText; ++line) {
          AppendByRule(appended, run->LineAt(line));
        }
        if (appended.size() > kLongestText) continue;
        // After an open last line the first line of the run is stored with the break before it.
        std::uint64_t need = 0;
        if (!text_.empty() && text_.back() != '\n') {
          const std::string first = run->LineAt(0);
          need = first.empty() || first.back() == '\n' ? 1 + first.size() : 1;
        }
        going = AppendWithRoom(need, [&] {
          ExpectEqual("AppendRun's offset", store_.AppendRun(run), text_.size());
          text_ = std::move(appended);
        });
      }
      TextChanged();
    }
    const std::uint64_t end = store_.Size();
    if (end == start) return;
    history_.Record(start, TextSlice(), end - start, false, false);
    history_.CloseStep();
    plainHistory_.Record(start, {}, end - start, false, false, std::move(before));
    plainHistory_.CloseStep();
  }

  // As the output list makes room for an append: tried again with the room that the history's
  // steps would give back, and those steps go, the oldest first, only once it fits.
  template <class AppendOne>
  bool AppendWithRoom(std::uint64_t need, AppendOne&& append) {
    if (FitsOrRefused(need, append)) return true;
    CheckAll();
    const std::uint64_t kept = history_.BytesKeptOnlyHere();
    if (kept == 0) return false;
    const std::uint64_t capacity = store_.Capacity();
    store_.SetCapacity(capacity > UINT64_MAX - kept ? UINT64_MAX : capacity + kept);
    const bool fitted = FitsOrRefused(need, append);
    store_.SetCapacity(capacity);
    if (!fitted) return false;
    while (store_.StoredBytes() > capacity) {
      const bool dropped = history_.DropOldest();
      Expect(dropped == plainHistory_.DropOldest(),
             "DropOldest does not say what the plain history says");
      if (!dropped) break;
    }
    Expect(store_.StoredBytes() <= capacity,
           "the steps given back leave the stored bytes beyond the capacity");
    return true;
  }

  void UndoOrRedo(bool undo) {
    const bool can = undo ? history_.CanUndo() : history_.CanRedo();
    Expect(can == (undo ? plainHistory_.CanUndo() : plainHistory_.CanRedo()),
           "the history can or cannot, unlike the plain one");
    if (!can) return;
    // Neither makes bytes: a refusal is a fault, and reaches the caller as one.
    const EditedRange range = undo ? history_.Undo(store_) : history_.Redo(store_);
    const EditedRange plainRange = undo ? plainHistory_.Undo(text_) : plainHistory_.Redo(text_);
    TextChanged();
    ExpectEqual("the edited range's begin", range.begin, plainRange.begin);
    ExpectEqual("the edited range's end", range.end, plainRange.end);
  }

  // Text made of a stretch, a line or a clipboard: refused exactly when it is more than the
  // capacity.
  void Read() {
    const std::uint8_t what = bytes_.Byte() % 4;
    if (what == 0 || what == 1) {
      std::uint64_t begin = 0;
      std::uint64_t end = 0;
      std::uint64_t line = 0;
      if (what == 0) {
        std::tie(begin, end) = Selection();
      } else {
        const PlainIndex& index = Index();
        line = bytes_.Number(2) % index.Lines();
        begin = index.LineStart(line);
        end = index.LineEnd(line);
      }
      const std::string plain = text_.substr(begin, end - begin);
      std::optional<std::string> made;
      try {
        made = what == 0 ? store_.Text(begin, end) : store_.Line(line);
      } catch (const engine::EOutOfMemory&) {
      }
      Expect(made.has_value() == (plain.size() <= store_.Capacity()),
             "Text is refused, or made, against the capacity rule");
      Expect(!made || *made == plain, "Text differs from the string");
      return;
    }
    if (what == 2) {
      // Read stops where its visitor asks.
      const auto [begin, end] = Selection();
      const int stretches = 1 + bytes_.Byte() % 3;
      int seen = 0;
      std::string read;
      store_.Read(begin, end, [&](std::string_view part) {
        read.append(part);
        return ++seen < stretches;
      });
      Expect(seen <= stretches, "Read went on after its visitor stopped");
      Expect(text_.compare(begin, read.size(), read) == 0 && begin + read.size() <= end,
             "Read gives bytes that differ from the string");
      if (seen < stretches) ExpectEqual("the bytes Read gave", read.size(), end - begin);
      return;
    }
    const Clipboard& clipboard = clipboards_[bytes_.Byte() % clipboards_.size()];
    std::optional<std::string> made;
    try {
      made = clipboard.slice.Text();
    } catch (const engine::EOutOfMemory&) {
    }
    Expect(made.has_value() == (clipboard.text.size() <= store_.Capacity()),
           "a slice's text is refused, or made, against the capacity rule");
    Expect(!made || *made == clipboard.text, "a slice's text differs from the string");
  }

  void CheckSlice(const Clipboard& clipboard) {
    const PlainIndex index(clipboard.text);
    ExpectEqual("a slice's bytes", clipboard.slice.Counts().bytes, clipboard.text.size());
    ExpectEqual("a slice's UTF-16 units", clipboard.slice.Counts().utf16, index.Units());
    ExpectEqual("a slice's breaks", clipboard.slice.Counts().breaks, index.Lines() - 1);
  }

  // Every count, the bytes, and a sample of the lines and positions that moves with the step.
  void CheckAll() {
    const PlainIndex& index = Index();
    ExpectEqual("Size", store_.Size(), text_.size());
    ExpectEqual("the UTF-16 units", store_.Counts().utf16, index.Units());
    ExpectEqual("LineCount", store_.LineCount(), index.Lines());
    ExpectEqual("the breaks", store_.Counts().breaks, index.Lines() - 1);
    Expect(store_.EndsWithBreak() == (!text_.empty() && text_.back() == '\n'),
           "EndsWithBreak differs from the string");
    Expect(store_.StoredBytes() <= store_.Capacity(), "more bytes stored than the capacity");

    std::uint64_t read = 0;
    bool same = true;
    store_.Read(0, store_.Size(), [&](std::string_view part) {
      same = read + part.size() <= text_.size() && text_.compare(read, part.size(), part) == 0;
      read += part.size();
      return same;
    });
    Expect(same, "the bytes differ from the string's at or after " + std::to_string(read));
    ExpectEqual("the bytes read", read, text_.size());

    constexpr std::uint64_t kSamples = 8;
    const std::uint64_t lineStride = std::max<std::uint64_t>(1, index.Lines() / kSamples);
    for (std::uint64_t line = step_ % lineStride; line < index.Lines(); line += lineStride) {
      ExpectEqualAt("LineStart", line, store_.LineStart(line), index.LineStart(line));
      ExpectEqualAt("LineEnd", line, store_.LineEnd(line), index.LineEnd(line));
    }
    const std::uint64_t last = index.Lines() - 1;
    ExpectEqual("LineStart of the last line", store_.LineStart(last), index.LineStart(last));

    const std::uint64_t offsetStride = std::max<std::uint64_t>(1, text_.size() / kSamples);
    for (std::uint64_t offset = step_ % offsetStride; offset <= text_.size();
         offset += offsetStride) {
      ExpectEqualAt("LineOf", offset, store_.LineOf(offset), index.LineOf(offset));
      ExpectEqualAt("Utf16Before", offset, store_.Utf16Before(offset), index.Utf16Before(offset));
    }
    const std::uint64_t unitStride = std::max<std::uint64_t>(1, index.Units() / kSamples);
    for (std::uint64_t unit = step_ % unitStride; unit <= index.Units(); unit += unitStride) {
      ExpectEqualAt("OffsetAtUtf16", unit, store_.OffsetAtUtf16(unit), index.OffsetAtUtf16(unit));
    }
    for (const Clipboard& clipboard : clipboards_) CheckSlice(clipboard);
  }

  // Once the clipboards, the history and the text are gone, no stored byte is left counted.
  void LetGoOfEverything() {
    clipboards_ = {};
    while (history_.DropOldest()) {
    }
    store_.Cut(0, store_.Size());
    ExpectEqual("the stored bytes left at the end", store_.StoredBytes(), 0);
  }

  StepBytes& bytes_;
  StoreStepsReport& report_;
  std::uint64_t step_ = 0;
  StoreStep kind_ = StoreStep::Type;

  TextStore store_;
  EditHistory history_;
  std::array<Clipboard, 2> clipboards_;

  std::string text_;
  std::optional<PlainIndex> index_;
  PlainHistory plainHistory_;
};

}  // namespace

StoreStepsReport RunStoreSteps(const std::uint8_t* data, std::size_t size) {
  StoreStepsReport report;
  StepBytes bytes(data, size);
  const std::uint64_t capacity = kCapacities[bytes.Byte() % kCapacities.size()];
  StepRunner runner(bytes, report, capacity);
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
