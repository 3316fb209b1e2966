// The store fuzzer's checks: the plain string's own positions worked out a character at a time,
// and the comparisons of the document's text, counts and positions with them. A difference is
// thrown as a Mismatch, which ends the run as a fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/output_list/store/text_store.h"

namespace output_list {

struct Mismatch {
  std::string what;
};

[[noreturn]] void Fail(std::string what);
void Expect(bool holds, std::string_view what);
void ExpectEqual(std::string_view what, std::uint64_t store, std::uint64_t plain);
// The same for what(argument), the message made only when they differ.
void ExpectEqualAt(std::string_view what, std::uint64_t argument, std::uint64_t store,
                   std::uint64_t plain);

std::size_t CharacterLength(unsigned char lead);

// The plain string's positions.
class PlainIndex {
 public:
  explicit PlainIndex(const std::string& text);

  std::uint64_t Units() const { return offsetOfUnit_.size(); }
  std::uint64_t Lines() const { return lineStarts_.size(); }
  std::uint64_t LineStart(std::uint64_t line) const { return lineStarts_[line]; }
  std::uint64_t LineEnd(std::uint64_t line) const {
    return line + 1 < Lines() ? lineStarts_[line + 1] - 1 : size_;
  }
  std::uint64_t LineOf(std::uint64_t offset) const;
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

// Every count and byte of `store` against `text`, and a sample of its lines and positions that
// moves with `step`.
void CheckText(const TextStore& store, const std::string& text, const PlainIndex& index,
               std::uint64_t step);
// A slice's counts against the text it holds.
void CheckSlice(const TextSlice& slice, const std::string& text);

}  // namespace output_list
