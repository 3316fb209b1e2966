// Random sequences of the output list's edits, spelled by bytes, carried out on the document the
// widget uses and checked step by step against a plain std::string and the texts undo must give
// back; some steps run short of memory and must then change nothing. The store's fuzzer runs
// them, and a test replays the fuzzer's corpus with them. The parts: step_decoder (bytes to
// steps), plain_history (the texts undo and redo must give back), store_checks (the
// comparisons), and store_steps.cpp, which runs the steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace output_list {

// What a step does, as a user of the output list does it.
enum class StoreStep {
  Type,        // typing over the selection or at the caret, which may join the step before
  Paste,       // a text put in over the selection (long ones too)
  Erase,       // Backspace or Delete of one character
  Delete,      // the selection taken out
  Append,      // a series output: lines and runs appended as one step
  Cut,         // the selection cut to a clipboard
  Copy,        // the selection copied to a clipboard
  PasteSlice,  // a clipboard's slice put in over the selection
  Undo,
  Redo,
  Replace,    // a replacement for the program or an assistive technology
  MoveCaret,  // the caret put elsewhere: typing there starts anew
  Read,       // a stretch, a line or a clipboard read as text
  Release,    // a clipboard let go of its slice
};
inline constexpr std::size_t kStoreStepKinds = 14;

struct StoreStepsReport {
  // The first difference from the plain string, described; none when every step agreed.
  std::optional<std::string> mismatch;
  std::array<std::uint64_t, kStoreStepKinds> steps{};  // steps run, by kind
  std::uint64_t utf16Positions = 0;     // positions given in UTF-16 units rather than bytes
  std::uint64_t outOfMemory = 0;        // edits refused because the capacity was reached
  std::uint64_t failedAllocations = 0;  // steps stopped by an allocation that failed
};

// Runs the steps that `data` spells, from an empty document of a small capacity that it chooses.
StoreStepsReport RunStoreSteps(const std::uint8_t* data, std::size_t size);

}  // namespace output_list
