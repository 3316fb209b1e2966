// Random sequences of edits on a TextStore and its EditHistory, spelled by bytes and checked step
// by step against a plain std::string: the store's fuzzer runs them, and a test replays the
// fuzzer's corpus with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace output_list {

// What a step does, as the output list's widget does it.
enum class StoreStep {
  Type,        // typing over the selection, merged into the step of earlier typing
  Paste,       // a text put in over the selection (long ones too)
  Erase,       // Backspace or Delete of one character
  Delete,      // the selection taken out
  Append,      // a series output: lines and runs appended as one step
  Cut,         // the selection cut to a clipboard
  Copy,        // the selection copied to a clipboard
  PasteSlice,  // a clipboard's slice put in over the selection
  Undo,
  Redo,
  CloseStep,   // the caret moved: the next typing starts a step of its own
  DropOldest,  // the history gives memory back
  Read,        // a stretch, a line or a clipboard read as text
  Release,     // a clipboard let go of its slice
};
inline constexpr std::size_t kStoreStepKinds = 14;

struct StoreStepsReport {
  // The first difference from the plain string, described; none when every step agreed.
  std::optional<std::string> mismatch;
  std::array<std::uint64_t, kStoreStepKinds> steps{};  // steps run, by kind
  std::uint64_t utf16Positions = 0;  // positions given in UTF-16 units rather than bytes
  std::uint64_t outOfMemory = 0;     // edits refused because the capacity was reached
};

// Runs the steps that `data` spells, from an empty store of a small capacity that it chooses.
StoreStepsReport RunStoreSteps(const std::uint8_t* data, std::size_t size);

}  // namespace output_list
