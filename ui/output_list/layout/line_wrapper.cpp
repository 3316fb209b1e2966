#include "ui/output_list/layout/line_wrapper.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "ui/output_list/layout/line_breaks.h"
#include "ui/output_list/layout/row_shaping.h"

namespace output_list {

namespace {

// The line is read in stretches of this many columns, longer where a word is longer. The first
// after the wrapper is made or the line edited is shorter, and each next one twice as long, so
// that finding the rows near an edit costs little however slowly a text wraps (a stretch of emoji
// and marks takes a millisecond for each thousand columns).
constexpr Column kStretchColumns = 1 << 16;
constexpr Column kFirstStretchColumns = 1 << 11;
// Whether a line may break at a position depends on a few characters around it: a stretch is read
// from this many columns before where the wrapping goes on, and what lies this near its end is
// left for the next stretch.
constexpr Column kContextColumns = 64;
// Summed advances of a row are checked by shaping the row when they are this near its width for
// each character in it that the toolkit may shape otherwise than pairs of characters tell
// (letters joined into one glyph, marks, a script's forms in context).
constexpr qreal kDoubtfulAdvance = 2.0;
// A row is shaped for that only up to this long; a longer one (of marks that take no room) is
// summed.
constexpr qsizetype kShapedRowColumns = 4096;
// Once the toolkit's shaping told where the row reaches at a column, a later question shapes the
// row only from this many columns before it (at a grapheme boundary), so that the characters the
// shaping of the rest depends on are still in it, and a row costs its own length to wrap.
constexpr qsizetype kShapedTailContext = 32;

// Whether the font may shape `character` by more than its neighbours: marks and joiners that make
// clusters, scripts whose letters take their forms from the word around them, presentation forms
// and characters outside the basic plane.
bool ShapesInContext(char32_t character) {
  if (character < 0x300) return false;
  return character <= 0x36F || (character >= 0x483 && character <= 0x489) ||
         (character >= 0x590 && character <= 0x1DFF) ||
         (character >= 0x200B && character <= 0x206F) ||
         (character >= 0x20D0 && character <= 0x20FF) ||
         (character >= 0xA000 && character <= 0xABFF) ||
         (character >= 0xFB00 && character <= 0xFE2F) ||
         (character >= 0xFE70 && character <= 0xFEFF) || character >= 0x10000;
}

// Whether `value` is a whole number of 64ths of a pixel, as the toolkit's advances are: sums of
// such values below kExactSum are exact in any order.
bool InSixtyFourths(qreal value) {
  const qreal scaled = value * 64;
  return scaled == std::floor(scaled);
}
constexpr qreal kExactSum = qreal(std::int64_t{1} << 46);

// `sum` with `count` steps of `advance` and `kerning` added as one multiplication, when that is
// exactly what adding them one at a time gives; nothing when it may not be.
std::optional<qreal> ExactRunSum(qreal sum, qreal count, qreal advance, qreal kerning) {
  if (!InSixtyFourths(sum) || !InSixtyFourths(advance) || !InSixtyFourths(kerning) ||
      std::abs(sum) + count * (std::abs(advance) + std::abs(kerning)) >= kExactSum) {
    return std::nullopt;
  }
  return sum + count * advance + count * kerning;
}

// The units MeasurePlain reads: 1 letter, 2 digit, 3 hyphen, 4 blank, 0 any other.
constexpr auto kPlainKinds = [] {
  std::array<unsigned char, 0x80> kinds{};
  for (char16_t unit = u'a'; unit <= u'z'; ++unit) kinds[unit] = 1;
  for (char16_t unit = u'A'; unit <= u'Z'; ++unit) kinds[unit] = 1;
  for (char16_t unit = u'0'; unit <= u'9'; ++unit) kinds[unit] = 2;
  kinds[u'-'] = 3;
  kinds[u' '] = 4;
  return kinds;
}();

}  // namespace

// The wrapping of one stretch of the line, from the wrapper's point on: the row being filled
// (its width and doubts so far) and what the stretch's text tells. Positions are in the
// stretch's text; the wrapper's point and rows are updated as rows are found. Its steps are
// defined inline: wrapping a long line spends its time in them, a third more when they are
// called out of line.
class LineWrapper::StretchWrap {
 public:
  StretchWrap(LineWrapper& wrapper, const LineStretch& stretch)
      : wrapper_(wrapper),
        rows_(wrapper.rows_),
        advances_(wrapper.advances_),
        width_(std::max<qreal>(wrapper.width_, 1)),
        length_(wrapper.length_),
        text_(stretch.text),
        base_(stretch.start),
        size_(text_.size()),
        units_(reinterpret_cast<const char16_t*>(text_.utf16())),
        // Breaks near the stretch's end may depend on what follows it, unless the line ends there.
        trusted_(base_ + size_ >= length_ ? size_ : size_ - kContextColumns),
        rowX_(wrapper.point_.x),
        rowDoubts_(wrapper.point_.doubts) {}

  // False when the stretch is too short to go on.
  bool Run();

 private:
  // The character at `position`, moving past it.
  char32_t CharacterAt(qsizetype& position) const;
  qreal WidthOf(qsizetype begin, qsizetype end);
  qsizetype ClusterEnd(qsizetype start, qsizetype position, qsizetype end);
  qsizetype SumBlankRun(qreal& sum, qsizetype position, qsizetype end);
  qsizetype ContentEndOf(qsizetype begin, qsizetype end) const;
  bool GraphemeBoundary(qsizetype position);
  qsizetype LastGrapheme(qsizetype begin, qsizetype end);
  qreal LastOverhang(qsizetype begin, qsizetype end);
  qsizetype WordLimit(qsizetype begin);
  bool BlanksRunPast(qsizetype contentEnd) const;
  bool Exceeds(qreal sum, qreal overhang, int doubtful, qsizetype end, qsizetype next);
  bool ExceedsShaped(qreal sum, qreal overhang, qsizetype end, qsizetype next);
  // A word and the blanks after it, [from, to), as the row's end is judged by.
  struct Word {
    qsizetype to = 0;
    qsizetype contentEnd = 0;  // where its blanks begin
    qreal content = 0;         // the advances up to contentEnd
    qreal overhang = 0;        // of its last grapheme
    qreal blanks = 0;          // the advances of its blanks
    int doubts = 0;            // its characters the sum may misjudge
  };
  Word Measure(qsizetype from, qsizetype to);
  // A word measured in whole 64ths of a pixel, the toolkit's unit, so that sums of them are
  // exact.
  struct PlainWord {
    qsizetype to = 0;
    qsizetype contentEnd = 0;
    std::int64_t content = 0;
    std::int64_t blanks = 0;
    std::int64_t overhang = 0;
  };
  bool MeasurePlain(qsizetype from, PlainWord& word);
  // Learns the step of a pair of plain units that MeasurePlain summed, for Glide.
  void LearnGlideStep(char16_t left, char16_t right, std::int32_t step);
  // The most ink any plain unit reaches past its advance, in 64ths; negative when one is not a
  // whole number of 64ths.
  std::int64_t MostPlainOverhang();
  void Glide(qsizetype& from, std::int64_t& row, std::int64_t limit);
  void GlideIdeographs(qsizetype& from, std::int64_t& row, std::int64_t widthFloor);
  bool MeasureIdeograph(qsizetype from, PlainWord& word);
  bool Fit(qsizetype from, const Word& word);
  // A new row begins, `x` wide up to where the wrapping is, with `doubts` of its own.
  void BeginRow(qreal x, int doubts);
  // The toolkit's shaping told where the row goes on after `position`: only the characters after
  // it, `doubts` so far, may be misjudged.
  void KnownUpTo(qsizetype position, int doubts);
  bool WrapPlain(qsizetype& from, bool& metOld);
  void Commit(qsizetype position, Within within);
  void CommitAmongBlanks(qsizetype from);
  qreal BlanksWidth(qsizetype from, qsizetype to);
  bool BreakWord(qsizetype begin, qsizetype end);
  bool Place(qsizetype from, qsizetype to);
  bool GoOnInWord(qsizetype& from, LineBreaks& breaks, bool& finished);
  bool GoOnInBlanks(qsizetype& from, LineBreaks& breaks, bool& finished);
  // Moves the point on to `to`, the next place where a row may begin: the row ends there when
  // the line does, else the pass goes on (`finished` false).
  bool MoveOnTo(qsizetype& from, qsizetype to, bool& finished);
  bool StretchEnds(qsizetype from);

  LineWrapper& wrapper_;
  std::vector<Column>& rows_;
  CharacterAdvances& advances_;
  const qreal width_;
  const Column length_;
  const QString& text_;
  const Column base_;
  const qsizetype size_;
  const char16_t* const units_;
  const qsizetype trusted_;
  qsizetype firstFrom_ = 0;
  // Every character whose advance the sum may misjudge is counted here.
  int doubted_ = 0;
  // Over the stretch, made the first time a grapheme boundary needs it.
  std::unique_ptr<QTextBoundaryFinder> graphemes_;
  // The row being filled: its width up to where the wrapping is, and the characters in it that
  // the sum may misjudge.
  qreal rowX_;
  int rowDoubts_;
  // Where the row goes on after [its start, end) by the toolkit's own shaping, when the last
  // question to Exceeds had it shape the row and the row took [start, end).
  std::optional<qreal> shapedNext_;
  // A position of the row being filled where the toolkit's shaping put it, and its x there: the
  // next shaping of the row starts near it. Negative: none in this row.
  qsizetype shapedAt_ = -1;
  qreal shapedAtX_ = 0;
  // The last run of ' ' that WidthOf summed at once.
  qsizetype spacesFrom_ = -1;
  qsizetype spacesTo_ = -1;
  // MostPlainOverhang once found.
  std::optional<std::int64_t> mostPlainOverhang_;
};

inline char32_t LineWrapper::StretchWrap::CharacterAt(qsizetype& position) const {
  char32_t character = units_[position++];
  if (QChar::isHighSurrogate(character) && position < size_ &&
      QChar::isLowSurrogate(units_[position])) {
    character = QChar::surrogateToUcs4(static_cast<char16_t>(character), units_[position++]);
  }
  return character;
}

// The advances of [begin, end) as the toolkit shapes the line: the font kerns a pair by the
// advance of its first character, so a stretch holds the kerning of its last character against
// the next one and none against the one before it. Each character is read once.
inline qreal LineWrapper::StretchWrap::WidthOf(qsizetype begin, qsizetype end) {
  qreal sum = 0;
  if (begin >= end) return sum;
  qsizetype start = begin;
  qsizetype position = begin;
  char32_t character = CharacterAt(position);
  for (;;) {
    if (character == u' ' && position < end && units_[position] == u' ') {
      position = SumBlankRun(sum, position, end);
      start = position - 1;
    }
    const qsizetype clusterEnd = ClusterEnd(start, position, end);
    const qreal cluster =
        clusterEnd > position
            ? advances_.ClusterOf(units_ + start, static_cast<std::size_t>(clusterEnd - start))
            : -1;
    if (cluster >= 0) {
      // Shaped as one, its characters take the cluster's advance; only its neighbours may
      // shape it otherwise.
      sum += cluster;
      ++doubted_;
      position = clusterEnd;
      qsizetype last = clusterEnd - 1;
      if (QChar::isLowSurrogate(units_[last]) && last > start) --last;
      character = CharacterAt(last);
    } else {
      sum += advances_.Of(character);
      if (ShapesInContext(character)) ++doubted_;
    }
    if (position >= size_) break;
    qsizetype next = position;
    const char32_t following = CharacterAt(next);
    const CharacterAdvances::Pair pair = advances_.PairOf(character, following);
    sum += pair.kerning;
    doubted_ += pair.joins;
    if (position >= end) break;
    character = following;
    start = position;
    position = next;
  }
  return sum;
}

// Where the grapheme cluster of more than one character that begins at `start` ends, the
// character at `start` ending at `position`, when it ends at or before `end`; `position` when
// the character is a cluster of its own, or the cluster runs past `end` or what the stretch tells.
inline qsizetype LineWrapper::StretchWrap::ClusterEnd(qsizetype start, qsizetype position,
                                                      qsizetype end) {
  if (position >= end) return position;
  const char16_t first = units_[start];
  const char16_t after = units_[position];
  // Only marks, joiners, modifiers and characters outside the basic plane make clusters here.
  if (!ShapesInContext(first) && !ShapesInContext(after) && !QChar::isHighSurrogate(after)) {
    return position;
  }
  qsizetype clusterEnd = position;
  while (clusterEnd < end && !GraphemeBoundary(clusterEnd)) {
    CharacterAt(clusterEnd);
    if (clusterEnd - start > static_cast<qsizetype>(CharacterAdvances::kClusterUnits)) {
      return position;
    }
  }
  if (clusterEnd == position) return position;
  // A cluster cut by `end` is summed by its characters, as is one the stretch may cut.
  if (clusterEnd < size_ ? !GraphemeBoundary(clusterEnd) : base_ + clusterEnd < length_) {
    return position;
  }
  return clusterEnd;
}

// Adds to `sum` what WidthOf adds for the blanks from `position` - 1 on that a blank follows before
// `end`, and gives the position after the last of them: a run of blanks costs a multiplication
// where its sum is exact, which it is for the toolkit's advances.
inline qsizetype LineWrapper::StretchWrap::SumBlankRun(qreal& sum, qsizetype position,
                                                       qsizetype end) {
  qsizetype run = position;
  while (run < end && units_[run] == u' ') ++run;
  spacesFrom_ = position - 1;
  spacesTo_ = run;
  const qreal advance = advances_.Of(U' ');
  const qreal kerning = advances_.PairOf(U' ', U' ').kerning;
  doubted_ += advances_.PairOf(U' ', U' ').joins ? static_cast<int>(run - position) : 0;
  if (const std::optional<qreal> exact =
          ExactRunSum(sum, static_cast<qreal>(run - position), advance, kerning)) {
    sum = *exact;
  } else {
    for (qsizetype blank = position; blank < run; ++blank) {
      sum += advance;
      sum += kerning;
    }
  }
  return run;
}

inline qsizetype LineWrapper::StretchWrap::ContentEndOf(qsizetype begin, qsizetype end) const {
  while (end > begin) {
    const char16_t last = units_[end - 1];
    if (IsBlank(last)) {
      --end;
      continue;
    }
    if (last < 0x300) return end;
    // Marks on a blank hang with it.
    qsizetype base = end;
    while (base > begin) {
      qsizetype at = base - 1;
      if (QChar::isLowSurrogate(units_[at]) && at > begin &&
          QChar::isHighSurrogate(units_[at - 1])) {
        --at;
      }
      if (!ExtendsGrapheme(units_, at, size_)) break;
      base = at;
    }
    if (base == end || base == begin || !IsBlank(units_[base - 1])) return end;
    end = base - 1;
  }
  return end;
}

// Between two characters below the combining marks or ideographs (and no carriage return before
// a line feed) there is always a grapheme boundary; only other text needs the finder.
inline bool LineWrapper::StretchWrap::GraphemeBoundary(qsizetype position) {
  const char16_t before = units_[position - 1];
  const char16_t after = units_[position];
  if ((before < 0x300 || IsPlainWide(before)) && (after < 0x300 || IsPlainWide(after)) &&
      before != u'\r') {
    return true;
  }
  if (!graphemes_) {
    graphemes_ = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Grapheme, text_);
  }
  graphemes_->setPosition(position);
  return graphemes_->isAtBoundary();
}

// Where the last grapheme of [begin, end) begins.
inline qsizetype LineWrapper::StretchWrap::LastGrapheme(qsizetype begin, qsizetype end) {
  qsizetype last = end - 1;
  while (last > begin && (QChar::isLowSurrogate(units_[last]) || !GraphemeBoundary(last))) --last;
  return last;
}

// How far the ink of [begin, end) reaches past its advance: the toolkit asks the glyph of the
// last grapheme's first character.
inline qreal LineWrapper::StretchWrap::LastOverhang(qsizetype begin, qsizetype end) {
  qsizetype last = LastGrapheme(begin, end);
  return advances_.Overhang(CharacterAt(last));
}

// Where this stretch can take a word that goes on past it: before its last blanks, which may
// hang, at a grapheme boundary.
inline qsizetype LineWrapper::StretchWrap::WordLimit(qsizetype begin) {
  qsizetype limit = ContentEndOf(begin, trusted_);
  while (limit > begin && !GraphemeBoundary(limit)) --limit;
  return limit;
}

// Whether blanks run from `contentEnd` over the end of what the stretch tells: no row can begin
// among them, so the wrapping can go on from there in the next stretch.
inline bool LineWrapper::StretchWrap::BlanksRunPast(qsizetype contentEnd) const {
  return contentEnd < trusted_ && trusted_ < size_ && IsBlank(units_[trusted_]);
}

// Whether a row that holds [its start, end) is wider than the row, its last ink `overhang` past
// its advance. When the sum of advances `sum` is too near the width to tell (it has `doubtful`
// characters that the font may join in ways no pair tells, or shape by the script's context), the
// row is shaped from its start as the toolkit shapes it; `next` is where the row would go on.
inline bool LineWrapper::StretchWrap::Exceeds(qreal sum, qreal overhang, int doubtful,
                                              qsizetype end, qsizetype next) {
  shapedNext_.reset();
  if (std::abs(sum + overhang - width_) > kDoubtfulAdvance * doubtful) {
    return sum + overhang > width_;
  }
  return ExceedsShaped(sum, overhang, end, next);
}

// Exceeds where the sum is too near the width to tell, out of line: it is rare.
Q_NEVER_INLINE bool LineWrapper::StretchWrap::ExceedsShaped(qreal sum, qreal overhang,
                                                            qsizetype end, qsizetype next) {
  const qsizetype rowStart = rows_.back() - base_;
  if (rowStart < 0 || next - rowStart > kShapedRowColumns) return sum + overhang > width_;
  const qsizetype last = end > rowStart ? LastGrapheme(rowStart, end) : end;
  // The row shaped from its start, or from near where an earlier shaping of it ended (and no
  // later than its last grapheme, whose ink is measured).
  qsizetype origin = rowStart;
  qreal originX = 0;
  qsizetype begin = rowStart;
  if (shapedAt_ > rowStart && shapedAt_ <= end) {
    origin = shapedAt_;
    originX = shapedAtX_;
    if (origin - rowStart > kShapedTailContext) {
      begin = std::min(last, LastGrapheme(rowStart, origin - kShapedTailContext + 1));
    }
  }
  const std::optional<RowAdvances> shaped = ShapeRow(
      text_, begin, origin, last, end, next, std::min(size_, next + kShapingContext),
      advances_.Font(), [&](qsizetype position) { return LastGrapheme(rowStart, position); });
  if (!shaped) return sum + overhang > width_;
  shapedNext_ = originX + shaped->next;
  return originX + shaped->end + shaped->overhang.value_or(overhang) > width_;
}

inline void LineWrapper::StretchWrap::Commit(qsizetype position, Within within) {
  Point& point = wrapper_.point_;
  point.at = base_ + position;
  point.x = rowX_;
  point.doubts = rowDoubts_;
  point.within = within;
  point.done = point.at >= length_;
}

// Goes on to the end of what the stretch tells over the blanks [from, trusted_), which hang past
// the row's end, and takes over the rows before the last edit if they were the same there.
inline void LineWrapper::StretchWrap::CommitAmongBlanks(qsizetype from) {
  const qreal blanks = BlanksWidth(from, trusted_);
  rowX_ += blanks;
  Commit(trusted_, Within::Blanks);
  wrapper_.MeetAmongBlanks(base_ + from, blanks);
}

// WidthOf the blanks [from, to) that hang past the row's end; the tail's run of ' ' goes on over
// them if they are all ' ' and it reached them.
inline qreal LineWrapper::StretchWrap::BlanksWidth(qsizetype from, qsizetype to) {
  spacesFrom_ = -1;
  const qreal width = WidthOf(from, to);
  std::optional<BlankTail>& tail = wrapper_.tail_;
  if (tail && tail->spacesEnd >= base_ + from && spacesFrom_ == from) {
    tail->spacesEnd = std::max<Column>(tail->spacesEnd, base_ + spacesTo_);
  }
  return width;
}

inline void LineWrapper::StretchWrap::BeginRow(qreal x, int doubts) {
  rowX_ = x;
  rowDoubts_ = doubts;
  shapedAt_ = -1;
}

inline void LineWrapper::StretchWrap::KnownUpTo(qsizetype position, int doubts) {
  rowX_ = *shapedNext_;
  rowDoubts_ = doubts;
  shapedAt_ = position;
  shapedAtX_ = rowX_;
}

// A word wider than a row, [begin, end) of it: as many graphemes as fit on each row, at least
// one. True when a new row met an old one.
inline bool LineWrapper::StretchWrap::BreakWord(qsizetype begin, qsizetype end) {
  for (qsizetype position = begin; position < end;) {
    qsizetype next = position;
    CharacterAt(next);
    while (next < end && !GraphemeBoundary(next)) CharacterAt(next);
    const int doubtedBefore = doubted_;
    const qreal advance = WidthOf(position, next);
    const int graphemeDoubts = doubted_ - doubtedBefore;
    qsizetype first = position;
    const qreal overhang = advances_.Overhang(CharacterAt(first));
    const bool over = Exceeds(rowX_ + advance, overhang, rowDoubts_ + graphemeDoubts, next, next);
    if (over && rows_.back() < base_ + position) {
      if (wrapper_.Push(base_ + position)) return true;
      BeginRow(advance, graphemeDoubts);
    } else if (!over && shapedNext_) {
      KnownUpTo(next, graphemeDoubts);
    } else {
      rowX_ += advance;
      rowDoubts_ += graphemeDoubts;
    }
    position = next;
  }
  return false;
}

// A word and the blanks after it, [from, to): on the row if it fits, else on a new row, broken
// at graphemes if it is wider than a row. True when a new row met an old one.
inline bool LineWrapper::StretchWrap::Place(qsizetype from, qsizetype to) {
  return Fit(from, Measure(from, to));
}

inline LineWrapper::StretchWrap::Word LineWrapper::StretchWrap::Measure(qsizetype from,
                                                                        qsizetype to) {
  Word word;
  word.to = to;
  word.contentEnd = ContentEndOf(from, to);
  const int doubtedBefore = doubted_;
  word.content = WidthOf(from, word.contentEnd);
  word.overhang = word.contentEnd > from ? LastOverhang(from, word.contentEnd) : 0;
  word.blanks = WidthOf(word.contentEnd, to);
  word.doubts = doubted_ - doubtedBefore;
  return word;
}

// The word at `from` measured as Measure(from, NextRowStart(from)) measures it, in one pass over
// its units, where they are ASCII letters, digits, hyphens and blanks, whose breaks their
// neighbours tell, whose graphemes are single units and whose advances are whole 64ths of a pixel,
// summed exactly as integers; false where they are not (the word ends at another character, or
// runs to where the stretch is not trusted), with `word` unchanged.
[[gnu::always_inline]] inline bool LineWrapper::StretchWrap::MeasurePlain(qsizetype from,
                                                                          PlainWord& word) {
  const auto& kKinds = kPlainKinds;
  char16_t unit = units_[from];
  if (unit >= 0x80) return MeasureIdeograph(from, word);
  if (kKinds[unit] == 0) return false;
  std::int64_t content = 0;
  std::int64_t blanks = 0;
  qsizetype position = from;
  // The word's text: letters, digits and hyphens up to a break after a hyphen, or up to blanks.
  // Pairs inside it are read from the table of in-word steps, one look and one branch each; the
  // pair that ends the word, or one not learnt yet, is judged in full below.
  std::int32_t* const inWord = advances_.InWordSteps();
  const qsizetype lastInner = trusted_ - 1;
  for (;;) {
    while (position < lastInner) {
      const char16_t following = units_[position + 1];
      if (following >= 0x80) break;
      const std::int32_t step = inWord[unit * 0x80 + following];
      if (step <= CharacterAdvances::kUnknownStep) break;
      content += step;
      ++position;
      unit = following;
    }
    if (unit == u' ') break;
    const qsizetype next = position + 1;
    if (next >= trusted_) return false;
    const char16_t following = units_[next];
    if (following >= 0x80 || kKinds[following] == 0) return false;
    const std::int32_t step = advances_.AsciiStep(unit, following);
    if (step == CharacterAdvances::kNoStep) return false;
    content += step;
    position = next;
    LearnGlideStep(unit, following, step);
    if (unit == u'-' && kKinds[following] == 1) {
      const std::int32_t overhang = advances_.AsciiOverhang(unit);
      if (overhang == CharacterAdvances::kNoStep) return false;
      word.to = position;
      word.contentEnd = position;
      word.content = content;
      word.blanks = 0;
      word.overhang = overhang;
      return true;
    }
    // The word goes on past this pair wherever it is met; before a blank it ends.
    inWord[unit * 0x80 + following] = following == u' ' ? CharacterAdvances::kNoStep : step;
    unit = following;
  }
  const qsizetype contentEnd = position;
  // The blanks after it, up to the next character that is not one, where a row may begin.
  qsizetype runEnd = position + 1;
  while (runEnd < trusted_ && units_[runEnd] == u' ') ++runEnd;
  if (runEnd >= trusted_) return false;
  const char16_t following = units_[runEnd];
  if (following >= 0x80 || IsBlank(following)) return false;
  const std::int32_t between = advances_.AsciiStep(u' ', u' ');
  const std::int32_t last = advances_.AsciiStep(u' ', following);
  if ((runEnd - position > 1 && between == CharacterAdvances::kNoStep) ||
      last == CharacterAdvances::kNoStep) {
    return false;
  }
  if (runEnd - position > 1) LearnGlideStep(u' ', u' ', between);
  LearnGlideStep(u' ', following, last);
  blanks = static_cast<std::int64_t>(runEnd - position - 1) * between + last;
  // Exact as doubles too, as the sums of the general path are.
  if (std::abs(content) >= (std::int64_t{1} << 52) || blanks >= (std::int64_t{1} << 52)) {
    return false;
  }
  const std::int32_t overhang =
      contentEnd > from ? advances_.AsciiOverhang(units_[contentEnd - 1]) : 0;
  if (overhang == CharacterAdvances::kNoStep) return false;
  word.to = runEnd;
  word.contentEnd = contentEnd;
  word.content = content;
  word.blanks = blanks;
  word.overhang = overhang;
  return true;
}

inline void LineWrapper::StretchWrap::LearnGlideStep(char16_t left, char16_t right,
                                                     std::int32_t step) {
  // Steps that take room only: Glide's sums never fall back below a row's width.
  if (step >= 0 && step < CharacterAdvances::kGlideStop) {
    advances_.GlideSteps()[left * 0x80 + right] = step;
  }
}

inline std::int64_t LineWrapper::StretchWrap::MostPlainOverhang() {
  if (!mostPlainOverhang_) {
    std::int64_t most = 0;
    for (char16_t unit = 0; unit < 0x80; ++unit) {
      if (kPlainKinds[unit] == 0) continue;
      const std::int32_t overhang = advances_.AsciiOverhang(unit);
      if (overhang == CharacterAdvances::kNoStep) {
        most = -1;
        break;
      }
      most = std::max<std::int64_t>(most, overhang);
    }
    mostPlainOverhang_ = most;
  }
  return *mostPlainOverhang_;
}

// Moves `from` on over the words of plain units that fit on the row, `row` wide up to it,
// whatever follows them: while the row's steps sum to no more than `limit`, below the width by
// more than the ink of any plain unit, no word that ends there can end the row, so a row is
// summed at one look a unit, and only its last words are measured. Stops at the start of the
// last word passed; pairs MeasurePlain has not summed yet stop it too.
inline void LineWrapper::StretchWrap::Glide(qsizetype& from, std::int64_t& row,
                                            std::int64_t limit) {
  const qsizetype last = trusted_ - 1;
  if (from >= last) return;
  const std::int32_t* const steps = advances_.GlideSteps();
  // Units past ASCII read as DEL, which is not plain and stops the sum.
  const auto step = [&](qsizetype position) {
    const unsigned left = std::min<unsigned>(units_[position], 0x7F);
    const unsigned right = std::min<unsigned>(units_[position + 1], 0x7F);
    return std::int64_t{steps[left << 7 | right]};
  };
  qsizetype position = from;
  std::int64_t sum = row;
  // No step is negative, so the sum only grows: four are added before it is compared.
  while (position + 4 <= last) {
    const std::int64_t four =
        (step(position) + step(position + 1)) + (step(position + 2) + step(position + 3));
    if (sum + four > limit) break;
    sum += four;
    position += 4;
  }
  while (position < last && sum + step(position) <= limit) sum += step(position++);
  // Back to where the last word began: after a blank, at a unit that is not one.
  while (position > from && !(units_[position - 1] == u' ' && units_[position] != u' ')) {
    sum -= step(--position);
  }
  from = position;
  row = sum;
}

// Glide over words of CJK text, as MeasureIdeograph measures them, in a row `row` wide up to
// `from`: each word that ends short of `widthFloor` with its last glyph's ink is passed over at
// one look a unit, and the first that may not is left to be measured.
inline void LineWrapper::StretchWrap::GlideIdeographs(qsizetype& from, std::int64_t& row,
                                                      std::int64_t widthFloor) {
  if (!IsIdeograph(units_[from])) return;
  // Kept in locals, so that the loop stores nothing the compiler must read back.
  const char16_t* const units = units_;
  const qsizetype last = trusted_ - 1;
  qsizetype wordEnd = from;
  std::int64_t rowAtWordEnd = row;
  std::int64_t sum = row;
  for (qsizetype position = from; position < last; ++position) {
    const char16_t unit = units[position];
    const char16_t following = units[position + 1];
    const bool breaks = IsIdeograph(following);
    if (!breaks && !IsWideClosing(following)) break;
    const CharacterAdvances::WideStep& wide = advances_.WideStepOf(unit, following);
    if (wide.step == CharacterAdvances::kNoWideStep) break;
    sum += wide.step;
    if (breaks) {
      // A word ends before the next ideograph.
      if (wide.overhang == CharacterAdvances::kNoWideStep || sum + wide.overhang >= widthFloor) {
        break;
      }
      wordEnd = position + 1;
      rowAtWordEnd = sum;
    }
  }
  from = wordEnd;
  row = rowAtWordEnd;
}

// MeasurePlain of a word of CJK text: an ideograph and the commas and full stops after it, a row
// may begin before the next ideograph (and anywhere else the general path decides). Their
// graphemes are single units, the font shapes none of them in context, and their advances and
// kernings are whole 64ths where the sum is exact.
inline bool LineWrapper::StretchWrap::MeasureIdeograph(qsizetype from, PlainWord& word) {
  char16_t unit = units_[from];
  if (!IsIdeograph(unit)) return false;
  std::int64_t content = 0;
  for (qsizetype position = from;;) {
    const qsizetype next = position + 1;
    if (next >= trusted_) return false;
    const char16_t following = units_[next];
    const bool breaks = IsIdeograph(following);
    if (!breaks && !IsWideClosing(following)) return false;
    const CharacterAdvances::WideStep& wide = advances_.WideStepOf(unit, following);
    if (wide.step == CharacterAdvances::kNoWideStep) return false;
    content += wide.step;
    if (content >= std::int64_t{1} << 52) return false;
    if (breaks) {
      const std::int32_t overhang = wide.overhang;
      if (overhang == CharacterAdvances::kNoWideStep) return false;
      word.to = next;
      word.contentEnd = next;
      word.content = content;
      word.blanks = 0;
      word.overhang = overhang;
      return true;
    }
    unit = following;
    position = next;
  }
}

// Wraps the words from `from` on that MeasurePlain measures, as Fit wraps them, in whole 64ths:
// while no character of the row is in doubt and its width is whole 64ths, Exceeds compares exact
// sums, which integers compare as well. Stops at the first word that needs more than that (one
// whose row ends too near the width, or that is wider than a row, or that MeasurePlain cannot
// measure), the row left as Fit would have left it and `from` at that word; `metOld` when a new
// row met an old one.
inline bool LineWrapper::StretchWrap::WrapPlain(qsizetype& from, bool& metOld) {
  metOld = false;
  constexpr qreal kLargest = qreal(std::int64_t{1} << 50);
  const qreal width = width_ * 64;
  if (rowDoubts_ != 0 || !InSixtyFourths(rowX_) || std::abs(rowX_) >= kLargest / 64 ||
      width >= kLargest) {
    return false;
  }
  const auto widthFloor = static_cast<std::int64_t>(std::floor(width));
  // Where a sum equal to the width would have the row shaped.
  const std::int64_t equal = width == std::floor(width) ? widthFloor : -1;
  std::int64_t row = static_cast<std::int64_t>(rowX_ * 64);
  const std::int64_t most = MostPlainOverhang();
  // Below this the row's words are passed over by Glide; a sum equal to the width is not reached.
  const std::int64_t glideLimit =
      most >= 0 && widthFloor < CharacterAdvances::kGlideStop / 2 ? widthFloor - most - 1 : -1;
  bool glide = true;
  const qsizetype start = from;
  PlainWord word;
  for (;;) {
    if (glide && units_[from] >= 0x80 && widthFloor < (std::int64_t{1} << 40)) {
      GlideIdeographs(from, row, widthFloor);
    } else if (glide && row < glideLimit) {
      Glide(from, row, glideLimit);
    }
    glide = false;
    if (!MeasurePlain(from, word)) break;
    const std::int64_t end = row + word.content + word.overhang;
    if (end == equal) break;
    if (end > widthFloor) {
      const std::int64_t alone = word.content + word.overhang;
      if (rows_.back() >= base_ + from || alone > widthFloor || alone == equal) break;
      if (wrapper_.Push(base_ + from)) {
        metOld = true;
        return true;
      }
      row = 0;
      shapedAt_ = -1;
      glide = true;
    } else if (row + word.content + word.blanks >= std::int64_t{1} << 52) {
      break;
    }
    row += word.content + word.blanks;
    from = word.to;
  }
  rowX_ = static_cast<qreal>(row) / 64;
  return from > start;
}

// Puts the measured word at `from` on the row if it fits, else on a new row, broken at
// graphemes if it is wider than a row. True when a new row met an old one.
inline bool LineWrapper::StretchWrap::Fit(qsizetype from, const Word& word) {
  const qsizetype to = word.to;
  const qsizetype contentEnd = word.contentEnd;
  const qreal content = word.content;
  const qreal overhang = word.overhang;
  const qreal blanks = word.blanks;
  const int wordDoubts = word.doubts;
  bool over = Exceeds(rowX_ + content, overhang, rowDoubts_ + wordDoubts, contentEnd, to);
  if (over && rows_.back() < base_ + from) {
    if (wrapper_.Push(base_ + from)) return true;
    BeginRow(0, 0);
    over = Exceeds(content, overhang, wordDoubts, contentEnd, to);
  }
  if (!over && shapedNext_) {
    KnownUpTo(to, wordDoubts);
  } else if (!over) {
    rowX_ += content + blanks;
    rowDoubts_ += wordDoubts;
  } else {
    if (BreakWord(from, contentEnd)) return true;
    rowX_ += blanks;
  }
  return false;
}

// Goes on breaking the word wider than a row that the point lies in, up to the next place where
// a row may begin; `finished` when the stretch ends first (the result then Run's).
inline bool LineWrapper::StretchWrap::GoOnInWord(qsizetype& from, LineBreaks& breaks,
                                                 bool& finished) {
  finished = true;
  const qsizetype to = breaks.NextRowStart(from);
  if (to > trusted_) {
    const qsizetype limit = WordLimit(from);
    if (limit <= from) {
      // The word ended here, and its blanks run on past the stretch.
      if (ContentEndOf(from, trusted_) > from || !BlanksRunPast(from)) return false;
      CommitAmongBlanks(from);
      return true;
    }
    if (BreakWord(from, limit)) return true;
    Commit(limit, Within::Word);
    return true;
  }
  const qsizetype contentEnd = ContentEndOf(from, to);
  if (BreakWord(from, contentEnd)) return true;
  rowX_ += WidthOf(contentEnd, to);
  return MoveOnTo(from, to, finished);
}

// Goes on over the blanks that the point lies in, which hang past the row's end.
inline bool LineWrapper::StretchWrap::GoOnInBlanks(qsizetype& from, LineBreaks& breaks,
                                                   bool& finished) {
  finished = true;
  const qsizetype to = breaks.NextRowStart(from);
  if (to > trusted_) {
    CommitAmongBlanks(from);
    return true;
  }
  rowX_ += BlanksWidth(from, to);
  return MoveOnTo(from, to, finished);
}

inline bool LineWrapper::StretchWrap::MoveOnTo(qsizetype& from, qsizetype to, bool& finished) {
  from = to;
  if (base_ + from >= length_) {
    Commit(from, Within::Row);
    return true;
  }
  finished = false;
  return true;
}

// The word at `from` goes on past what this stretch tells.
inline bool LineWrapper::StretchWrap::StretchEnds(qsizetype from) {
  // If what it tells is already wider than a row, the word breaks at graphemes whatever follows.
  const qsizetype limit = WordLimit(from);
  if (limit > from && WidthOf(from, limit) > width_) {
    if (rows_.back() < base_ + from) {
      if (wrapper_.Push(base_ + from)) return true;
      BeginRow(0, 0);
    }
    if (BreakWord(from, limit)) return true;
    Commit(limit, Within::Word);
    return true;
  }
  // A word followed by more blanks than a stretch holds (or blanks alone) is placed now, and the
  // wrapping goes on among its blanks, so that no stretch must hold them all.
  if (from == firstFrom_ && BlanksRunPast(ContentEndOf(from, trusted_))) {
    const qsizetype contentEnd = ContentEndOf(from, trusted_);
    if (Place(from, contentEnd)) return true;
    wrapper_.tail_ =
        BlankTail{rows_.back(), base_ + contentEnd, rowX_, rowDoubts_, base_ + contentEnd};
    CommitAmongBlanks(contentEnd);
    return true;
  }
  Commit(from, Within::Row);
  return from > firstFrom_;
}

inline bool LineWrapper::StretchWrap::Run() {
  qsizetype from = wrapper_.point_.at - base_;
  firstFrom_ = from;
  if (trusted_ <= from) return false;
  LineBreaks breaks(text_);
  bool finished = false;
  if (wrapper_.point_.within == Within::Word) {
    const bool result = GoOnInWord(from, breaks, finished);
    if (finished) return result;
  } else if (wrapper_.point_.within == Within::Blanks) {
    const bool result = GoOnInBlanks(from, breaks, finished);
    if (finished) return result;
  }
  for (;;) {
    bool metOld = false;
    WrapPlain(from, metOld);
    if (metOld) return true;
    Word word;
    PlainWord plain;
    if (MeasurePlain(from, plain)) {
      word.to = plain.to;
      word.contentEnd = plain.contentEnd;
      word.content = static_cast<qreal>(plain.content) / 64;
      word.overhang = static_cast<qreal>(plain.overhang) / 64;
      word.blanks = static_cast<qreal>(plain.blanks) / 64;
    } else {
      const qsizetype to = breaks.NextRowStart(from);
      if (to > trusted_) return StretchEnds(from);
      word = Measure(from, to);
    }
    if (Fit(from, word)) return true;
    from = word.to;
    if (base_ + from >= length_) {
      Commit(from, Within::Row);
      return true;
    }
  }
}

LineWrapper::LineWrapper(const LineSource& source, std::uint64_t line, CharacterAdvances& advances,
                         qreal width, Column from)
    : source_(source),
      line_(line),
      advances_(advances),
      width_(width),
      length_(source.LineLength(line)),
      rows_{from},
      stretchColumns_(kFirstStretchColumns) {
  point_.at = from;
  point_.done = from >= length_;
}

LineWrapper::~LineWrapper() = default;

bool LineWrapper::Push(Column start) {
  rows_.push_back(start);
  if (!before_ || start < before_->meetFrom) return false;
  Before& old = *before_;
  const Column oldStart = start - old.shift;
  while (old.next < old.rows.size() && old.rows[old.next] < oldStart) ++old.next;
  // Past the old rows the old point may still be met among blanks.
  if (old.next == old.rows.size() || old.rows[old.next] != oldStart) return false;
  rows_.reserve(rows_.size() + (old.rows.size() - old.next - 1));
  for (std::size_t row = old.next + 1; row < old.rows.size(); ++row) {
    rows_.push_back(old.rows[row] + old.shift);
  }
  point_ = old.point;
  point_.at += old.shift;
  TakeOverTail(old, oldStart, start);
  before_.reset();
  return true;
}

void LineWrapper::TakeOverTail(const Before& old, Column oldAt, Column reached) {
  if (!old.tail) return;
  BlankTail shifted = *old.tail;
  shifted.rowStart += old.shift;
  shifted.contentEnd += old.shift;
  shifted.spacesEnd += old.shift;
  if (old.tail->rowStart >= oldAt) {
    // A row taken over whole.
    tail_ = shifted;
  } else if (tail_ && tail_->spacesEnd >= reached && old.tail->contentEnd < oldAt &&
             old.tail->spacesEnd > oldAt) {
    // The blanks where the rows met: those after them are as they were.
    tail_->spacesEnd = std::max(tail_->spacesEnd, shifted.spacesEnd);
  }
}

std::optional<LineWrapper::Point> LineWrapper::AmongTailBlanks(Column column) const {
  if (!tail_) return std::nullopt;
  const BlankTail& tail = *tail_;
  // Far enough past the row's text that no shaping of the row reaches there, and before the
  // edit's context; ' ' to there and on to the next column.
  const Column at = column - kContextColumns;
  if (at < tail.contentEnd + kShapedRowColumns || at >= tail.spacesEnd) return std::nullopt;
  const auto row = std::upper_bound(rows_.begin(), rows_.end(), column);
  if (row == rows_.begin() || *(row - 1) != tail.rowStart) return std::nullopt;
  const qreal advance = advances_.Of(U' ');
  const CharacterAdvances::Pair pair = advances_.PairOf(U' ', U' ');
  // The width the wrapping would have summed, exactly when its sums are.
  const std::optional<qreal> x =
      ExactRunSum(tail.x, static_cast<qreal>(at - tail.contentEnd), advance, pair.kerning);
  if (!x) return std::nullopt;
  Point point;
  point.at = at;
  point.x = *x;
  point.doubts = tail.doubts + (pair.joins ? static_cast<int>(at - tail.contentEnd) : 0);
  point.within = Within::Blanks;
  return point;
}

void LineWrapper::MeetAmongBlanks(Column from, qreal blanksWidth) {
  if (!before_) return;
  const Before& old = *before_;
  const Column at = point_.at;
  if (from < old.meetFrom || at - from <= kShapedRowColumns || blanksWidth <= width_) return;
  const Column oldAt = at - old.shift;
  if (!old.point.done && old.point.at <= oldAt) return;
  for (const Column start : old.rows) {
    if (start > oldAt) rows_.push_back(start + old.shift);
  }
  TakeOverTail(old, oldAt, at);
  point_ = old.point;
  point_.at += old.shift;
  before_.reset();
}

bool LineWrapper::Wrap(const LineStretch& stretch) {
  return StretchWrap(*this, stretch).Run();
}

std::optional<LineWrapper::Spaces> LineWrapper::SpacesRead() const {
  if (!tail_ || tail_->spacesEnd <= tail_->contentEnd) return std::nullopt;
  return Spaces{tail_->contentEnd, tail_->spacesEnd};
}

void LineWrapper::PassKnownSpaces() {
  if (!knownSpaces_ || point_.done || point_.within != Within::Blanks || before_) return;
  // Far enough past the row's text that no shaping of the row reaches there, and short of the
  // spaces' end by the context the next stretch reads.
  const Column to = knownSpaces_->to - kContextColumns;
  if (point_.at < knownSpaces_->from + kShapedRowColumns || point_.at >= to) return;
  const qreal advance = advances_.Of(U' ');
  const CharacterAdvances::Pair pair = advances_.PairOf(U' ', U' ');
  // The width the wrapping would have summed, exactly when its sums are.
  const std::optional<qreal> x =
      ExactRunSum(point_.x, static_cast<qreal>(to - point_.at), advance, pair.kerning);
  if (!x || pair.joins) return;
  if (tail_ && tail_->spacesEnd >= point_.at) tail_->spacesEnd = std::max(tail_->spacesEnd, to);
  point_.x = *x;
  point_.at = to;
}

void LineWrapper::WrapFurther(Column most) {
  PassKnownSpaces();
  const Column first = std::min(stretchColumns_, std::max<Column>(1, most));
  stretchColumns_ = std::min(kStretchColumns, 2 * stretchColumns_);
  for (Column wanted = first; !point_.done; wanted *= 2) {
    Column from = point_.at - std::min(point_.at, kContextColumns);
    // From the last row's start, so that the row can be shaped whole when its end is in doubt.
    if (point_.at - rows_.back() <= kShapedRowColumns) from = std::min(from, rows_.back());
    const Column to = std::min(length_, point_.at + wanted);
    if (Wrap(source_.Stretch(line_, from, to))) return;
  }
}

void LineWrapper::Edited(Column column, Column removed, Column inserted) {
  before_.reset();
  if (knownSpaces_) knownSpaces_->to = std::min(knownSpaces_->to, column);
  if (knownSpaces_ && knownSpaces_->to <= knownSpaces_->from) knownSpaces_.reset();
  stretchColumns_ = kFirstStretchColumns;
  length_ = source_.LineLength(line_);
  // Nothing wrapped so far reads the edited text.
  if (!point_.done && column >= point_.at + kContextColumns) return;

  // The rows up to two before the edit's stay: an edit can pull a word back onto the row above,
  // or let a word broken across rows fit again. An edit deep in the blanks that hang past a row
  // keeps that row too, and the wrapping goes on among them.
  const auto after = std::upper_bound(rows_.begin(), rows_.end(), column);
  std::size_t kept = static_cast<std::size_t>(after - rows_.begin()) - 1;
  const std::optional<Point> amongBlanks = AmongTailBlanks(column);
  if (!amongBlanks) kept = kept >= 2 ? kept - 2 : 0;
  Before old;
  old.rows.assign(rows_.begin() + static_cast<std::ptrdiff_t>(kept) + 1, rows_.end());
  old.shift = inserted - removed;
  old.meetFrom = column + inserted + kContextColumns;
  old.point = point_;
  old.tail = tail_;
  rows_.resize(kept + 1);
  // The tail stays while its row and the text up to its blanks do; its blanks end at the edit.
  if (tail_ && (tail_->rowStart > rows_.back() || column < tail_->contentEnd + kContextColumns)) {
    tail_.reset();
  }
  if (tail_) tail_->spacesEnd = std::min(tail_->spacesEnd, column);

  point_ = Point{};
  point_.at = rows_.back();
  if (amongBlanks) point_ = *amongBlanks;
  point_.done = point_.at >= length_;
  if (point_.at > 0 && !point_.done && !amongBlanks) {
    // A row that begins inside a word goes on breaking it at graphemes.
    const Column from = point_.at - std::min(point_.at, kContextColumns);
    const LineStretch around =
        source_.Stretch(line_, from, std::min(length_, point_.at + kContextColumns));
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, around.text);
    breaks.setPosition(static_cast<qsizetype>(point_.at - around.start));
    if (!breaks.isAtBoundary()) point_.within = Within::Word;
  }
  // Kept even without rows after the edit: where the old rows ended is known among blanks.
  before_ = std::move(old);
}

void LineWrapper::ContinueFrom(const LineWrapper& whole, Column column) {
  Before old;
  if (!whole.point_.done && whole.point_.at <= column) return;
  for (const Column start : whole.rows_) {
    if (start > column) old.rows.push_back(start);
  }
  old.shift = -column;
  old.meetFrom = kContextColumns;
  old.point = whole.point_;
  old.tail = whole.tail_;
  before_ = std::move(old);
}

void LineWrapper::Joined(Column column, const LineWrapper* next) {
  Edited(column, 0, source_.LineLength(line_) - column);
  if (!next) return;
  Before old;
  old.rows.assign(next->rows_.begin() + 1, next->rows_.end());
  old.shift = column;
  old.meetFrom = column + kContextColumns;
  old.point = next->point_;
  old.tail = next->tail_;
  before_ = std::move(old);
}

}  // namespace output_list
