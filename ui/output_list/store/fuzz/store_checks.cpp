// The fuzzer's comparisons of the document with the plain string.
#include "ui/output_list/store/fuzz/store_checks.h"

#include <algorithm>
#include <utility>

namespace output_list {

// Compares the store's answers with those worked out plainly from a string, and reports the first
// difference by throwing a Mismatch from here. PlainIndex walks the string once and tabulates
// UTF-16 counts, unit offsets and line starts, which CheckText and CheckSlice then hold against
// the store. CheckText compares totals and bytes in full but samples the position lookups, with
// `step` shifting the samples from call to call. The index passed to it must have been built from
// the same text.
void Fail(std::string what) {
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

// Tests before building the name, since this runs for every sample and the strings matter just for
// a failure such as "LineOf(5): the store gives 1, the string 0".
void ExpectEqualAt(std::string_view what, std::uint64_t argument, std::uint64_t store,
                   std::uint64_t plain) {
  if (store != plain)
    ExpectEqual(std::string(what) + "(" + std::to_string(argument) + ")", store, plain);
}

// Expects the first byte of a character: 0xC3 gives 2, 0xE4 gives 3 and 0xF0 gives 4. A
// continuation byte would be taken for a lead of 2.
std::size_t CharacterLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// For "a😀\n" the units before offsets 0 to 6 are 0, 1, 1, 1, 1, 3, 4, the units start at offsets
// 0, 1, 1, 5, and the lines at 0 and 6. Offsets inside a character count the units before it, and
// both halves of a surrogate pair lead to its first byte.
PlainIndex::PlainIndex(const std::string& text) : size_(text.size()) {
  utf16Before_.resize(text.size() + 1);
  lineStarts_.push_back(0);
  std::uint64_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Cut to what is left, so that a character broken off at the end cannot make the fill run past
    // the table.
    const std::size_t length =
        std::min(CharacterLength(static_cast<unsigned char>(text[at])), text.size() - at);
    std::fill_n(utf16Before_.begin() + static_cast<std::ptrdiff_t>(at), length, units);
    const std::uint64_t characterUnits = length == 4 ? 2 : 1;
    for (std::uint64_t unit = 0; unit < characterUnits; ++unit) offsetOfUnit_.push_back(at);
    units += characterUnits;
    if (text[at] == '\n') lineStarts_.push_back(at + 1);
    at += length;
  }
  // The extra entry makes the end of the text a valid offset too.
  utf16Before_[text.size()] = units;
}

std::uint64_t PlainIndex::LineOf(std::uint64_t offset) const {
  return static_cast<std::uint64_t>(
      std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin() - 1);
}

void CheckText(const TextStore& store, const std::string& text, const PlainIndex& index,
               std::uint64_t step) {
  ExpectEqual("Size", store.Size(), text.size());
  ExpectEqual("the UTF-16 units", store.Counts().utf16, index.Units());
  ExpectEqual("LineCount", store.LineCount(), index.Lines());
  ExpectEqual("the breaks", store.Counts().breaks, index.Lines() - 1);
  Expect(store.EndsWithBreak() == (!text.empty() && text.back() == '\n'),
         "EndsWithBreak differs from the string");
  Expect(store.StoredBytes() <= store.Capacity(), "more bytes stored than the capacity");

  std::uint64_t read = 0;
  bool same = true;
  store.Read(0, store.Size(), [&](std::string_view part) {
    // The length is tested first, because compare throws when its start lies beyond the end of the
    // string.
    same = read + part.size() <= text.size() && text.compare(read, part.size(), part) == 0;
    read += part.size();
    return same;
  });
  Expect(same, "the bytes differ from the string's at or after " + std::to_string(read));
  ExpectEqual("the bytes read", read, text.size());

  constexpr std::uint64_t kSamples = 8;
  const std::uint64_t lineStride = std::max<std::uint64_t>(1, index.Lines() / kSamples);
  for (std::uint64_t line = step % lineStride; line < index.Lines(); line += lineStride) {
    ExpectEqualAt("LineStart", line, store.LineStart(line), index.LineStart(line));
    ExpectEqualAt("LineEnd", line, store.LineEnd(line), index.LineEnd(line));
  }
  // The stride can miss the last line, so its start is checked on every call. An empty text still
  // has one line, so this does not wrap.
  const std::uint64_t last = index.Lines() - 1;
  ExpectEqual("LineStart of the last line", store.LineStart(last), index.LineStart(last));

  const std::uint64_t offsetStride = std::max<std::uint64_t>(1, text.size() / kSamples);
  // The end is included, as it is a valid position though no byte lies there.
  for (std::uint64_t offset = step % offsetStride; offset <= text.size(); offset += offsetStride) {
    ExpectEqualAt("LineOf", offset, store.LineOf(offset), index.LineOf(offset));
    ExpectEqualAt("Utf16Before", offset, store.Utf16Before(offset), index.Utf16Before(offset));
  }
  const std::uint64_t unitStride = std::max<std::uint64_t>(1, index.Units() / kSamples);
  for (std::uint64_t unit = step % unitStride; unit <= index.Units(); unit += unitStride) {
    ExpectEqualAt("OffsetAtUtf16", unit, store.OffsetAtUtf16(unit), index.OffsetAtUtf16(unit));
  }
}

// Compares the three counts, not the bytes; the index is built anew from the text on each call.
void CheckSlice(const TextSlice& slice, const std::string& text) {
  const PlainIndex index(text);
  ExpectEqual("a slice's bytes", slice.Counts().bytes, text.size());
  ExpectEqual("a slice's UTF-16 units", slice.Counts().utf16, index.Units());
  ExpectEqual("a slice's breaks", slice.Counts().breaks, index.Lines() - 1);
}

}  // namespace output_list
