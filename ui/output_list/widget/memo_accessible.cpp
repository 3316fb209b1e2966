#include "ui/output_list/widget/memo_accessible.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ui/output_list/widget/memo.h"
#include "ui/output_list/widget/text_conversion.h"

namespace {

constexpr std::uint64_t kWindow = INT_MAX;
// The window moves in steps of this many units, so that offsets stay put while the caret moves
// within a step.
constexpr std::uint64_t kWindowStep = std::uint64_t{1} << 29;
// Words, sentences and characters are looked for this far around an offset, within its line, so
// that a line of megabytes is never made whole for them.
constexpr int kNeighbourhood = 4096;
constexpr std::uint64_t kLongestAnnouncedText = MemoAccessible::kLongestAnnouncedText;
constexpr int kLongestAnswer = MemoAccessible::kLongestAnswer;

// Answers a query of the toolkit's, giving `fallback` when it failed: a query must answer at
// once and never opens a box, so its failure is reported by the memo, once, as its own are.
template <class Result, class Call>
Result Answer(const TMemo* memo, Result fallback, Call&& call) noexcept {
  Result result = fallback;
  const bool answered = memo->AnswerQuery([&] { result = call(); });
  return answered ? result : fallback;
}

}  // namespace

MemoAccessible::MemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

TMemo* MemoAccessible::Memo() const {
  return static_cast<TMemo*>(widget());
}

void* MemoAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  state.editable = true;
  state.selectableText = true;
  state.focusable = true;
  state.focused = Memo()->hasFocus();
  return state;
}

QString MemoAccessible::text(QAccessible::Text type) const {
  // The value of an edit box is its text, as much of it as one answer carries.
  if (type == QAccessible::Value) return text(0, -1);
  return QAccessibleWidget::text(type);
}

// Offsets are the toolkit's int. A text of more than INT_MAX UTF-16 units is exposed as a window
// of INT_MAX of them around the caret: offset 0 stands for unit WindowBase() of the text, and
// the window moves by whole steps of 2^29 units as the caret moves, so a screen reader always
// reads the text at the caret and no offset ever overflows. Smaller texts are exposed whole.
std::uint64_t MemoAccessible::WindowBase(std::uint64_t totalUtf16, std::uint64_t caretUtf16) {
  if (totalUtf16 <= kWindow) return 0;
  const std::uint64_t step = caretUtf16 / kWindowStep * kWindowStep;
  const std::uint64_t base = step >= 2 * kWindowStep ? step - 2 * kWindowStep : 0;
  return std::min(base, totalUtf16 - kWindow);
}

std::uint64_t MemoAccessible::Base() const {
  const output_list::TextStore& store = Memo()->Store();
  return WindowBase(store.Counts().utf16, store.Utf16Before(Memo()->CaretOffset()));
}

int MemoAccessible::Count() const {
  return static_cast<int>(std::min(Memo()->Store().Counts().utf16, kWindow));
}

int MemoAccessible::ToOffset(std::uint64_t byteOffset) const {
  const std::uint64_t utf16 = Memo()->Store().Utf16Before(byteOffset);
  const std::uint64_t base = Base();
  if (utf16 <= base) return 0;
  return static_cast<int>(std::min(utf16 - base, static_cast<std::uint64_t>(Count())));
}

std::uint64_t MemoAccessible::ToByte(int offset) const {
  const int inWindow = std::clamp(offset, 0, Count());
  return Memo()->Store().OffsetAtUtf16(Base() + static_cast<std::uint64_t>(inWindow));
}

void MemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || !Memo()->HasSelection()) return;
  Answer(Memo(), false, [&] {
    const std::uint64_t anchor = Memo()->AnchorOffset();
    const std::uint64_t caret = Memo()->CaretOffset();
    *startOffset = ToOffset(std::min(anchor, caret));
    *endOffset = ToOffset(std::max(anchor, caret));
    return true;
  });
}

int MemoAccessible::selectionCount() const {
  return Memo()->HasSelection() ? 1 : 0;
}

void MemoAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void MemoAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  Memo()->Guard().HandleEvent([&] {
    const std::uint64_t caret = Memo()->CaretOffset();
    Memo()->SetSelection(caret, caret);
  });
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  Memo()->Guard().HandleEvent([&] {
    const std::uint64_t anchor = ToByte(startOffset);
    const std::uint64_t caret = ToByte(endOffset);
    Memo()->SetSelection(anchor, caret);
  });
}

int MemoAccessible::cursorPosition() const {
  return Answer(Memo(), 0, [&] { return ToOffset(Memo()->CaretOffset()); });
}

void MemoAccessible::setCursorPosition(int position) {
  Memo()->Guard().HandleEvent([&] {
    const std::uint64_t caret = ToByte(position);
    Memo()->SetSelection(caret, caret);
  });
}

QString MemoAccessible::text(int startOffset, int endOffset) const {
  return Answer(Memo(), QString(), [&] {
    const int count = Count();
    if (endOffset < 0) endOffset = count;
    const int begin = std::clamp(startOffset, 0, count);
    const int end = std::clamp(endOffset, begin, begin + std::min(count - begin, kLongestAnswer));
    return output_list::FromUtf8(Memo()->Store().Text(ToByte(begin), ToByte(end)));
  });
}

void MemoAccessible::UnitAt(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const {
  const output_list::TextStore& store = Memo()->Store();
  const int count = Count();
  offset = std::clamp(offset, 0, count);
  if (type == QAccessible::NoBoundary) {
    *start = 0;
    *end = count;
    return;
  }
  const std::uint64_t line = store.LineOf(ToByte(offset));
  const std::uint64_t lineStart = store.LineStart(line);
  const std::uint64_t lineEnd = store.LineEnd(line);
  const int lineBegin = ToOffset(lineStart);
  // A line takes its break with it, as the toolkit's own edit boxes give it.
  const int lineStop = ToOffset(lineEnd < store.Size() ? lineEnd + 1 : lineEnd);
  if (type == QAccessible::ParagraphBoundary) {
    *start = lineBegin;
    *end = lineStop;
    return;
  }
  if (type == QAccessible::LineBoundary) {
    // A line is a row on screen, as a screen reader reads on Up and Down; the last row of a line
    // takes the break.
    const auto [rowBegin, rowEnd] = Memo()->RowBoundsAt(ToByte(offset));
    *start = ToOffset(rowBegin);
    *end = rowEnd == lineEnd ? lineStop : ToOffset(rowEnd);
    return;
  }
  // In 64 bits: near the end of a window of INT_MAX offsets, offset + kNeighbourhood is past int.
  const int from =
      static_cast<int>(std::max<std::int64_t>(lineBegin, std::int64_t{offset} - kNeighbourhood));
  const int to =
      static_cast<int>(std::min<std::int64_t>(lineStop, std::int64_t{offset} + kNeighbourhood));
  const QString around = output_list::FromUtf8(store.Text(ToByte(from), ToByte(to)));
  const QTextBoundaryFinder::BoundaryType kind =
      type == QAccessible::WordBoundary       ? QTextBoundaryFinder::Word
      : type == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                              : QTextBoundaryFinder::Grapheme;
  QTextBoundaryFinder finder(kind, around);
  const int local = offset - from;
  finder.setPosition(local);
  int unitStart = local;
  if (!finder.isAtBoundary())
    unitStart = std::max(0, static_cast<int>(finder.toPreviousBoundary()));
  finder.setPosition(local);
  qsizetype unitEnd = finder.toNextBoundary();
  if (unitEnd < 0) unitEnd = around.size();
  // The text read may end a unit past `to` where a window edge splits a surrogate pair.
  *start = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{from} + unitStart, 0, count));
  *end = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{from} + unitEnd, *start, count));
}

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                     int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  return Answer(Memo(), QString(), [&] {
    int start = 0;
    int end = 0;
    UnitAt(offset, boundaryType, &start, &end);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
  });
}

QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  return Answer(Memo(), QString(), [&] {
    int start = 0;
    int end = 0;
    UnitAt(offset, boundaryType, &start, &end);
    if (start <= 0) return QString();
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
  });
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  return Answer(Memo(), QString(), [&] {
    int start = 0;
    int end = 0;
    UnitAt(offset, boundaryType, &start, &end);
    if (end >= Count() || end <= start) return QString();
    return textAtOffset(end, boundaryType, startOffset, endOffset);
  });
}

int MemoAccessible::characterCount() const {
  return Answer(Memo(), 0, [&] { return Count(); });
}

QRect MemoAccessible::characterRect(int offset) const {
  return Answer(Memo(), QRect(), [&] {
    const QRect local = Memo()->CharacterRect(ToByte(offset));
    if (local.isEmpty()) return QRect();
    return QRect(Memo()->mapToGlobal(local.topLeft()), local.size());
  });
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
  return Answer(Memo(), -1, [&] {
    const QPoint local = Memo()->mapFromGlobal(point);
    if (!Memo()->rect().contains(local)) return -1;
    return ToOffset(Memo()->OffsetAt(local));
  });
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
  Memo()->Guard().HandleEvent([&] {
    Memo()->ShowOffset(ToByte(endIndex));
    Memo()->ShowOffset(ToByte(startIndex));
  });
}

QString MemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  // One font and one colour for the whole text.
  Q_UNUSED(offset);
  *startOffset = 0;
  *endOffset = characterCount();
  return QString();
}

void MemoAccessible::deleteText(int startOffset, int endOffset) {
  replaceText(startOffset, endOffset, QString());
}

void MemoAccessible::insertText(int offset, const QString& text) {
  replaceText(offset, offset, text);
}

namespace {

// The memo whose caret is held still while an assistive technology's edit is made.
const TMemo* caretHeldFor = nullptr;

// Moves the user's anchor and caret as the toolkit's edit boxes move their cursors when text is
// replaced elsewhere: [from, from + removed) goes out (a position in it goes to its start, one
// after it shifts back), then `inserted` units come in at `from`, pushing on every position at
// or after it.
void Follow(std::uint64_t& anchor, std::uint64_t& caret, std::uint64_t from, std::uint64_t removed,
            std::uint64_t inserted) {
  for (std::uint64_t* position : {&anchor, &caret}) {
    if (*position > from) *position = *position < from + removed ? from : *position - removed;
    if (*position >= from) *position += inserted;
  }
}

}  // namespace

void MemoAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  // Assistive technology cuts by reading the text and then deleting it: it could have read no
  // more than an answer holds, so a longer removal would lose the rest. It is not made.
  if (std::abs(static_cast<long long>(endOffset) - startOffset) > kLongestAnswer) return;
  Memo()->Guard().HandleEvent([&] {
    TMemo& memo = *Memo();
    const output_list::TextStore& store = memo.Store();
    const std::uint64_t begin = ToByte(std::min(startOffset, endOffset));
    const std::uint64_t end = ToByte(std::max(startOffset, endOffset));
    const std::string inserted = output_list::WithLineBreaks(text);
    // The user's caret and selection stay on the text they were on, as in the toolkit's edit
    // boxes, counted in UTF-16 units since the edit changes the bytes' offsets.
    const std::uint64_t from = store.Utf16Before(begin);
    const std::uint64_t removed = store.Utf16Before(end) - from;
    std::uint64_t anchor = store.Utf16Before(memo.AnchorOffset());
    std::uint64_t caret = store.Utf16Before(memo.CaretOffset());
    {
      const TMemo* const held = std::exchange(caretHeldFor, &memo);
      struct Release {
        const TMemo* held;
        ~Release() { caretHeldFor = held; }
      } release{held};
      memo.ReplaceRange(begin, end, inserted);
    }
    Follow(anchor, caret, from, removed, store.Utf16Before(begin + inserted.size()) - from);
    memo.SetSelection(store.OffsetAtUtf16(anchor), store.OffsetAtUtf16(caret));
  });
}

MemoTextInsertEvent::MemoTextInsertEvent(TMemo* memo, int position, const QString& beginning,
                                         int length)
    : QAccessibleTextInsertEvent(memo, position, beginning), length_(length) {}

MemoTextRemoveEvent::MemoTextRemoveEvent(TMemo* memo, int position, const QString& beginning,
                                         int length)
    : QAccessibleTextRemoveEvent(memo, position, beginning), length_(length) {}

namespace {

MemoEventSink eventSink = nullptr;

bool Announcing() {
  return eventSink || QAccessible::isActive();
}

// The toolkit's bridge to the desktop's accessibility bus (AT-SPI) tells a change's length by the
// length of the text its event carries, so a change longer than that text is sent on the bus
// here, as the bridge sends its own: on the bridge's connection (which the toolkit names "a11y"),
// from the list's object, with the kind, position and length of the change, its text and the
// application's root. False where that connection is not open.
bool SendTextChangedOnBus(TMemo* memo, const QString& kind, int position, int length,
                          const QString& text) {
  QDBusConnection bus(QStringLiteral("a11y"));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo);
  if (!bus.isConnected() || !accessible) return false;
  const QString path =
      QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(accessible));
  QDBusMessage signal = QDBusMessage::createSignal(
      path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("TextChanged"));
  QDBusArgument root;
  root.beginStructure();
  root << bus.baseService() << QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"));
  root.endStructure();
  signal << kind << position << length << QVariant::fromValue(QDBusVariant(text))
         << QVariant::fromValue(root);
  return bus.send(signal);
}

void Announce(QAccessibleEvent* event) {
  if (eventSink) {
    eventSink(event);
  } else {
    QAccessible::updateAccessibility(event);
  }
}

// A change whose text is only its beginning goes on the bus itself, so that its length is told.
template <class Event>
void AnnounceChange(TMemo* memo, Event& event, const QString& kind, const QString& text) {
  if (!eventSink && event.Length() > text.size() &&
      SendTextChangedOnBus(memo, kind, event.changePosition(), event.Length(), text)) {
    return;
  }
  Announce(&event);
}

// Tells assistive technology what changed in `memo`. The removed text is gone when this is told,
// so a removal is announced by its length.
void AttachEvents(TMemo* memo) {
  // The UTF-16 length of what went out is what the text lost besides what came in.
  auto unitsBefore = std::make_shared<std::uint64_t>(memo->Store().Counts().utf16);
  auto previousTextChanged = memo->OnTextChanged;
  memo->OnTextChanged = [memo, unitsBefore, previousTextChanged](
                            std::uint64_t at, std::uint64_t removed, std::uint64_t inserted) {
    if (previousTextChanged) previousTextChanged(at, removed, inserted);
    const output_list::TextStore& store = memo->Store();
    const std::uint64_t unitsNow = store.Counts().utf16;
    const std::uint64_t unitsWere = std::exchange(*unitsBefore, unitsNow);
    if (!Announcing()) return;
    const std::uint64_t insertedUnits = store.Utf16Before(at + inserted) - store.Utf16Before(at);
    const std::uint64_t removedUnits = unitsWere + insertedUnits - unitsNow;
    const std::uint64_t base =
        MemoAccessible::WindowBase(unitsNow, store.Utf16Before(memo->CaretOffset()));
    const std::uint64_t position = store.Utf16Before(at);
    const int offset = position <= base ? 0 : static_cast<int>(std::min(position - base, kWindow));
    // Lengths as far as the window of offsets reaches.
    const auto inWindow = [offset](std::uint64_t units) {
      return static_cast<int>(std::min(units, kWindow - static_cast<std::uint64_t>(offset)));
    };
    if (removedUnits > 0) {
      const QString blanks(static_cast<qsizetype>(std::min(removedUnits, kLongestAnnouncedText)),
                           QLatin1Char(' '));
      MemoTextRemoveEvent removal(memo, offset, blanks, inWindow(removedUnits));
      AnnounceChange(memo, removal, QStringLiteral("delete"), blanks);
    }
    if (insertedUnits > 0) {
      const std::uint64_t shown =
          store.OffsetAtUtf16(position + std::min(insertedUnits, kLongestAnnouncedText));
      const QString beginning = output_list::FromUtf8(store.Text(at, shown));
      MemoTextInsertEvent insertion(memo, offset, beginning, inWindow(insertedUnits));
      AnnounceChange(memo, insertion, QStringLiteral("insert"), beginning);
    }
  };
  // The selection last told, as anchor and caret; none as nothing selected.
  auto toldSelection =
      std::make_shared<std::optional<std::pair<std::uint64_t, std::uint64_t>>>(std::nullopt);
  auto previousCaretMoved = memo->OnCaretMoved;
  memo->OnCaretMoved = [memo, previousCaretMoved, toldSelection] {
    if (previousCaretMoved) previousCaretMoved();
    // Within an assistive technology's edit the caret is told once, where the edit leaves it.
    if (caretHeldFor == memo) return;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> selected;
    if (memo->HasSelection()) selected.emplace(memo->AnchorOffset(), memo->CaretOffset());
    const bool selectionChanged = selected != *toldSelection;
    *toldSelection = selected;
    if (!Announcing()) return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo);
    QAccessibleTextInterface* textInterface = accessible ? accessible->textInterface() : nullptr;
    if (!textInterface) return;
    QAccessibleTextCursorEvent cursor(memo, textInterface->cursorPosition());
    Announce(&cursor);
    // As the toolkit's edit boxes: a caret moving with nothing selected changes no selection.
    if (!selectionChanged) return;
    int start = 0;
    int end = 0;
    textInterface->selection(0, &start, &end);
    QAccessibleTextSelectionEvent selection(memo, start, end);
    selection.setCursorPosition(textInterface->cursorPosition());
    Announce(&selection);
  };
}

// The toolkit makes a memo's interface again whenever it forgot the last one; its events are
// attached with the first, once.
constexpr char kEventsAttached[] = "memoAccessibilityEventsAttached";

QAccessibleInterface* MemoAccessibleFactory(const QString&, QObject* object) {
  // The widget declares no meta-object of its own, so it is known by its type.
  auto* memo = dynamic_cast<TMemo*>(object);
  if (!memo) return nullptr;
  return Answer(memo, static_cast<QAccessibleInterface*>(nullptr), [&] {
    if (!memo->property(kEventsAttached).toBool()) {
      AttachEvents(memo);
      memo->setProperty(kEventsAttached, true);
    }
    return new MemoAccessible(memo);
  });
}

}  // namespace

void SetMemoEventSink(MemoEventSink sink) {
  eventSink = sink;
}

void InstallMemoAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(MemoAccessibleFactory);
}
