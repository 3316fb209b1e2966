// Where a line may break, as the toolkit's line-break finder says, found quickly in the text most
// lines are made of (letters, digits, blanks and hyphens), where the finder spends most of the
// time of wrapping a long line; anywhere else the finder itself is asked.
#pragma once

#include <QString>
#include <QTextBoundaryFinder>
#include <memory>

namespace output_list {

// The toolkit's breakable white space: a row may end after it, whatever the line-break rules say
// of what follows, and it hangs past the row's end. No-break spaces are not blanks, and line
// and paragraph separators are left to the line's own breaking.
bool IsOtherBlank(char16_t unit);
inline bool IsBlank(char16_t unit) {
  if (unit < 0x80) return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
  // Every other white space lies in these ranges: CJK text is told apart without asking.
  return (unit == 0x85 || unit == 0xA0 || (unit >= 0x1680 && unit <= 0x3000)) && IsOtherBlank(unit);
}
// The CJK unified ideographs, between which a line may break.
inline bool IsIdeograph(char16_t unit) {
  return (unit >= 0x3400 && unit <= 0x4DBF) || (unit >= 0x4E00 && unit <= 0x9FFF);
}
// The commas and the full stop of CJK text, closing punctuation: no line breaks before them.
inline bool IsWideClosing(char16_t unit) {
  return unit == 0x3001 || unit == 0x3002 || unit == 0xFF0C;
}
// Ideographs and the CJK punctuation among them that no grapheme extends: a grapheme boundary
// lies between two of these.
inline bool IsPlainWide(char16_t unit) {
  return (unit >= 0x3001 && unit <= 0x3029) || (unit >= 0x3400 && unit <= 0x4DBF) ||
         (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0xFF01 && unit <= 0xFF5E);
}

// Whether the character at `position` of `units` (`length` long) extends the grapheme before it
// (a mark, a joiner, an emoji modifier or tag): the toolkit begins no row there, and marks on a
// blank make a grapheme that hangs past a row's end as the blank does.
bool ExtendsGrapheme(const char16_t* units, qsizetype position, qsizetype length);

class LineBreaks {
 public:
  // `text` must outlive this.
  explicit LineBreaks(const QString& text);
  ~LineBreaks();

  // The first line-break opportunity after `position`, or the text's length.
  qsizetype Next(qsizetype position);
  // The first place after `position` where the toolkit may begin a row: a line-break opportunity,
  // or the end of blanks, after which it breaks a row whatever follows them; or the text's length.
  qsizetype NextRowStart(qsizetype position);

 private:
  // Whether the line may break at `position` (0 < position < length), by its neighbours when
  // they tell; -1 when the finder must be asked.
  int ByNeighbours(qsizetype position) const;
  // The same for a digit after a separator, as the number around them tells.
  int InNumber(qsizetype position) const;
  bool ByFinder(qsizetype position);

  const QString& text_;
  const char16_t* units_;
  qsizetype length_;
  std::unique_ptr<QTextBoundaryFinder> finder_;  // over the whole text, made once asked often
  int finderAsked_ = 0;
};

}  // namespace output_list
