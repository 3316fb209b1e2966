#include "ui/output_list/layout/line_breaks.h"

#include <algorithm>
#include <cstdint>

namespace output_list {

namespace {

// The toolkit's break at a position depends on this many characters around it at most.
constexpr qsizetype kContext = 32;
// After this many questions a finder over the whole text answers the rest.
constexpr int kAskedAroundOnly = 16;

bool IsLetter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}
bool IsDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}
bool IsPlain(char16_t unit) {
  return IsLetter(unit) || IsDigit(unit) || unit == u' ' || unit == u'-';
}

// The toolkit keeps a number such as "-3.14", "$5" or "(42)%" whole: a break the pair rules
// allow inside one (after the "." of "3.14") is taken back once the number ends as numbers do.
// What a character is to a number; `Unknown` sends the question to the finder.
enum class NumberPart : std::uint8_t {
  Outside,
  Affix,
  Opening,
  Digit,
  Separator,
  Closing,
  Blank,
  Unknown
};
constexpr int kNumberStates = 6;  // the parts before `Blank`, which numbers pass over

NumberPart NumberPartOf(char16_t unit) {
  if (IsDigit(unit)) return NumberPart::Digit;
  if (IsLetter(unit)) return NumberPart::Outside;
  switch (unit) {
    case u' ':
      return NumberPart::Blank;
    case u'$':
    case u'+':
    case u'\\':
    case u'%':
      return NumberPart::Affix;
    case u'(':
    case u'[':
    case u'{':
    case u'-':
      return NumberPart::Opening;
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'/':
    case u'<':
    case u'=':
    case u'>':
    case u'~':
      return NumberPart::Separator;
    case u')':
    case u']':
    case u'}':
      return NumberPart::Closing;
    case u'!':
    case u'?':
    case u'"':
    case u'\'':
    case u'#':
    case u'&':
    case u'*':
    case u'@':
    case u'_':
      return NumberPart::Outside;
    default:
      if (IsIdeograph(unit)) return NumberPart::Outside;
      return IsWideClosing(unit) ? NumberPart::Closing : NumberPart::Unknown;
  }
}

// The separators inside numbers ("3.14", "1,000", "12:30", "1/2") after which the pair rules
// break before a digit.
bool IsInfix(char16_t unit) {
  return unit == u'.' || unit == u',' || unit == u':' || unit == u';' || unit == u'/';
}

// What a part does to the number read so far.
enum class NumberStep : std::uint8_t {
  Outside,  // no number: nothing to take back
  Begins,   // a number may begin here, the one before (if any) kept as it was
  GoesOn,
  Whole,  // the number has ended as numbers do: its inner breaks are taken back
};

// By the last part read (a number's state; `Outside` when none is open) and the next.
constexpr NumberStep kNumberSteps[kNumberStates][kNumberStates] = {
    // Outside, Affix, Opening, Digit, Separator, Closing
    {NumberStep::Outside, NumberStep::Begins, NumberStep::Begins, NumberStep::Begins,
     NumberStep::Outside, NumberStep::Outside},  // Outside
    {NumberStep::Outside, NumberStep::Begins, NumberStep::GoesOn, NumberStep::GoesOn,
     NumberStep::Outside, NumberStep::Outside},  // Affix
    {NumberStep::Outside, NumberStep::Begins, NumberStep::Begins, NumberStep::GoesOn,
     NumberStep::Outside, NumberStep::Outside},  // Opening
    {NumberStep::Whole, NumberStep::Whole, NumberStep::Whole, NumberStep::GoesOn,
     NumberStep::GoesOn, NumberStep::GoesOn},  // Digit
    {NumberStep::Whole, NumberStep::Whole, NumberStep::Whole, NumberStep::GoesOn,
     NumberStep::GoesOn, NumberStep::GoesOn},  // Separator
    {NumberStep::Whole, NumberStep::GoesOn, NumberStep::Whole, NumberStep::Whole, NumberStep::Whole,
     NumberStep::Whole},  // Closing
};

NumberStep StepOf(NumberPart state, NumberPart next) {
  return kNumberSteps[static_cast<int>(state)][static_cast<int>(next)];
}
NumberPart StateAfter(NumberStep step, NumberPart next) {
  return step == NumberStep::Begins || step == NumberStep::GoesOn ? next : NumberPart::Outside;
}

}  // namespace

LineBreaks::LineBreaks(const QString& text)
    : text_(text), units_(reinterpret_cast<const char16_t*>(text.utf16())), length_(text.size()) {}

LineBreaks::~LineBreaks() = default;

int LineBreaks::ByNeighbours(qsizetype position) const {
  const char16_t before = units_[position - 1];
  const char16_t after = units_[position];
  const bool word = IsLetter(before) || IsDigit(before);
  const bool wordAfter = IsLetter(after) || IsDigit(after);
  // Between ideographs a line may break, after closing punctuation too, and never before it, nor
  // before a blank. Between them and letters or digits it may, either way.
  if (IsIdeograph(before) || IsWideClosing(before)) {
    if (IsIdeograph(after) || wordAfter) return 1;
    if (IsWideClosing(after) || after == u' ') return 0;
  }
  if (word && IsIdeograph(after)) return 1;
  if (word && IsWideClosing(after)) return 0;
  // Nor before a full stop after a letter or a digit, nor after one before a letter; before a
  // digit, the number around them tells.
  if ((word && after == u'.') || (before == u'.' && IsLetter(after))) return 0;
  if (IsDigit(after) && IsInfix(before)) return InNumber(position);
  if (!IsPlain(before) || !IsPlain(after)) return -1;
  // No break before a blank; none inside a word or a number, nor after a hyphen except before a
  // letter.
  if (after == u' ') return 0;
  if (before != u' ') return before == u'-' && IsLetter(after) ? 1 : 0;
  // After blanks: a break before a letter or a hyphen when what precedes the blanks is plain
  // too (a digit there depends on more than its neighbours).
  if (IsDigit(after)) return -1;
  qsizetype text = position - 1;
  while (text > 0 && units_[text - 1] == u' ') --text;
  if (text == 0 || !IsPlain(units_[text - 1])) return -1;
  return 1;
}

int LineBreaks::InNumber(qsizetype position) const {
  // The pair rules break after an infix separator before a digit. Whether the number takes it back
  // depends on the number around it: it is read from the last character outside any number,
  // within the context the toolkit's answer depends on.
  const qsizetype earliest = std::max<qsizetype>(0, position - kContext);
  qsizetype from = position - 1;
  for (; from > earliest; --from) {
    const NumberPart part = NumberPartOf(units_[from - 1]);
    if (part == NumberPart::Unknown) return -1;
    if (part == NumberPart::Outside) break;
  }
  // At the start of the text (which may be a stretch of a line) the number may begin earlier.
  if (from == earliest) return -1;
  NumberPart state = NumberPart::Outside;
  for (qsizetype at = from; at <= position; ++at) {
    const NumberPart part = NumberPartOf(units_[at]);
    if (part == NumberPart::Blank) continue;
    const NumberStep step = StepOf(state, part);
    // The digit begins a number of its own: the break before it stays.
    if (at == position && step != NumberStep::GoesOn) return 1;
    state = StateAfter(step, part);
  }
  // The digit goes on with the number before it: the break stays unless that number ends whole.
  const qsizetype latest = std::min(length_, position + kContext);
  for (qsizetype at = position + 1; at < latest; ++at) {
    const NumberPart part = NumberPartOf(units_[at]);
    if (part == NumberPart::Unknown) return -1;
    if (part == NumberPart::Blank) continue;
    const NumberStep step = StepOf(state, part);
    if (step == NumberStep::Whole) return 0;
    if (step != NumberStep::GoesOn) return 1;
    state = part;
  }
  // The end of the text (or of a stretch) may or may not end the number.
  return -1;
}

bool LineBreaks::ByFinder(qsizetype position) {
  if (!finder_ && ++finderAsked_ > kAskedAroundOnly) {
    finder_ = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Line, text_);
  }
  if (finder_) {
    finder_->setPosition(position);
    return finder_->isAtBoundary();
  }
  // A finder over the characters around the position only.
  const qsizetype from = std::max<qsizetype>(0, position - kContext);
  const qsizetype to = std::min(length_, position + kContext);
  QTextBoundaryFinder around(QTextBoundaryFinder::Line, text_.constData() + from, to - from);
  around.setPosition(position - from);
  return around.isAtBoundary();
}

bool ExtendsGrapheme(const char16_t* units, qsizetype position, qsizetype length) {
  char32_t character = units[position];
  if (character < 0x300) return false;
  if (QChar::isHighSurrogate(character) && position + 1 < length &&
      QChar::isLowSurrogate(units[position + 1])) {
    character = QChar::surrogateToUcs4(static_cast<char16_t>(character), units[position + 1]);
  }
  switch (QChar::category(character)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      return character == 0x200C || character == 0x200D ||
             (character >= 0x1F3FB && character <= 0x1F3FF) ||
             (character >= 0xE0020 && character <= 0xE007F);
  }
}

bool IsOtherBlank(char16_t unit) {
  if (unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator) return false;
  return QChar::isSpace(unit) && QChar(unit).decompositionTag() != QChar::NoBreak;
}

qsizetype LineBreaks::NextRowStart(qsizetype position) {
  for (++position; position < length_; ++position) {
    // No row begins between two blanks: a long run of them is passed over in one tight loop.
    if (units_[position - 1] == u' ' && units_[position] == u' ') {
      while (position + 1 < length_ && units_[position + 1] == u' ') ++position;
      continue;
    }
    const bool afterBlanks = IsBlank(units_[position - 1]) && !IsBlank(units_[position]);
    if (!afterBlanks) {
      const int known = ByNeighbours(position);
      if (known == 0 || (known < 0 && !ByFinder(position))) continue;
    }
    if (!ExtendsGrapheme(units_, position, length_)) return position;
    // A mark on a blank (or a break the rules put inside a grapheme) moves the row's start to
    // where the grapheme ends; blanks there hang first.
    while (position < length_ && ExtendsGrapheme(units_, position, length_)) {
      position += QChar::isHighSurrogate(units_[position]) ? 2 : 1;
    }
    if (position >= length_) return length_;
    if (!IsBlank(units_[position])) return position;
  }
  return length_;
}

qsizetype LineBreaks::Next(qsizetype position) {
  for (++position; position < length_; ++position) {
    const int known = ByNeighbours(position);
    if (known == 1 || (known < 0 && ByFinder(position))) return position;
  }
  return length_;
}

}  // namespace output_list
