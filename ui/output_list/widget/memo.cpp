/*
 * Turns the toolkit's events and the program's calls into work on one shared View, which holds the
 * text store, the document with its edit history, the selection, the layout and the timers.
 * Handlers that act on the text or the view do so inside the View's guard, while painting and
 * queries, which need a result at once, go through its fallback reports and have a substitute
 * ready. Offsets from callers become line positions for the layout, and layout rectangles come
 * back as widget pixels. Work too long for one event, such as finding the rows of a long line, is
 * continued from timerEvent in short slices.
 */
#include "ui/output_list/widget/memo.h"

#include <QAction>
#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <utility>

#include "ui/output_list/widget/clipboard.h"
#include "ui/output_list/widget/drag_and_drop.h"
#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/fallback_reports.h"
#include "ui/output_list/widget/input_method.h"
#include "ui/output_list/widget/key_handling.h"
#include "ui/output_list/widget/memo_accessible.h"
#include "ui/output_list/widget/memo_paint.h"
#include "ui/output_list/widget/memo_view.h"

using output_list::FromUtf8;
using output_list::Motion;
using output_list::TextPosition;

namespace {

// How long a line laid out from the view's top is wrapped at a time between events.
constexpr std::chrono::milliseconds kSettleSlice{4};

}  // namespace

TMemo::TMemo(QWidget* parent, const QString& name, const QRect& bounds, EventGuard& guard,
             std::uint64_t capacityBytes)
    : QWidget(parent), view_(std::make_unique<View>(*this, guard, capacityBytes)) {
  // Installs the factory for accessible interfaces; repeated calls from further memos do nothing.
  InstallMemoAccessibility();
  setObjectName(name);
  setGeometry(bounds);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  // Qt no longer clears the background before a paint, so each paint has to cover its whole area,
  // the fallback in paintEvent included.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAcceptDrops(true);
  setCursor(Qt::IBeamCursor);
  // The layout gets the font and then the size of the text area, which follows from the geometry
  // set above; both must be known before lines can be wrapped.
  view_->layout.SetFont(font());
  const QRect area = view_->TextArea();
  view_->layout.SetSize(area.width(), area.height());
}

// Defined here because View is incomplete in the header, and unique_ptr needs the complete type to
// delete it.
TMemo::~TMemo() = default;

EventGuard& TMemo::Guard() const {
  return view_->guard;
}

void TMemo::AppendLine(std::string_view line) {
  // The group ends in its destructor, so BeginAppends is matched by EndAppends even when storing
  // the line throws.
  const AppendGroup group(*this);
  view_->document.AppendLine(line);
}

void TMemo::AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) {
  const AppendGroup group(*this);
  view_->document.AppendRun(run);
}

void TMemo::BeginAppends() {
  view_->BeginAppends();
}

// Must not throw: ~AppendGroup calls it, possibly while another exception is unwinding, and a
// second one would end the program.
void TMemo::EndAppends() noexcept {
  view_->EndAppends();
}

const output_list::TextStore& TMemo::Store() const {
  return view_->store;
}

QString TMemo::toPlainText() const {
  return FromUtf8(view_->store.Text(0, view_->store.Size()));
}

std::uint64_t TMemo::CaretOffset() const {
  return view_->Caret();
}

std::uint64_t TMemo::AnchorOffset() const {
  return view_->Anchor();
}

void TMemo::SetSelection(std::uint64_t anchor, std::uint64_t caret) {
  view_->selection.Select(anchor, caret);
  view_->CaretMoved();
}

bool TMemo::RowsSettled() const {
  return view_->layout.Settled();
}

std::uint64_t TMemo::FirstLineShown() const {
  return view_->layout.Top().line;
}

std::uint64_t TMemo::LastLineShown() const {
  return view_->layout.RowsShown().back().line;
}

void TMemo::ShowOffset(std::uint64_t offset) {
  view_->layout.EnsureVisible(view_->PositionOf(offset));
  update();
}

// Measures a character as the space between the caret position before it and the one after it.
// With carets at x = 10 and x = 18 on the same row, the box runs from 10 to 18.
QRect TMemo::CharacterRect(std::uint64_t offset) const {
  View& view = *view_;
  const TextPosition position = view.PositionOf(offset);
  const QRectF caret = view.layout.CaretRect(position);
  if (caret.isNull()) return {};
  const std::uint64_t next = view.Moved(offset, Motion::NextCharacter);
  qreal right = caret.right();
  // At the end of the text there is no next position, and at a line's end the next one lies on
  // another line; in both cases the caret's own width is kept.
  if (next > offset && view.store.LineOf(next) == position.line) {
    const TextPosition after = view.PositionOf(next);
    const QRectF afterRect = view.layout.CaretRect(after);
    // Where the line wraps after this character, the next caret stands at the start of a lower
    // row, so its left edge says nothing about the width.
    if (!afterRect.isNull() && afterRect.top() == caret.top()) right = afterRect.left();
  }
  // At least one pixel wide, then moved from layout to widget coordinates and rounded outwards to
  // whole pixels.
  return QRectF(QPointF(caret.left(), caret.top()),
                QPointF(std::max(right, caret.left() + 1), caret.bottom()))
      .translated(view.Origin())
      .toAlignedRect();
}

std::uint64_t TMemo::OffsetAt(QPoint point) const {
  return view_->OffsetAtWidgetPoint(point);
}

// Finds the row by the column within the line and turns both its ends back into offsets of the
// whole text. MemoAccessible::UnitAt compares the second with the line's end to recognise the last
// row, so the two must agree there.
std::pair<std::uint64_t, std::uint64_t> TMemo::RowBoundsAt(std::uint64_t offset) const {
  View& view = *view_;
  const TextPosition position = view.PositionOf(offset);
  output_list::LineLayout& line = view.layout.Layout(position.line);
  const std::int64_t row = line.RowOf(position.column);
  return {view.OffsetOf({position.line, line.RowStart(row)}),
          view.OffsetOf({position.line, line.RowEnd(row)})};
}

void TMemo::ReplaceRange(std::uint64_t begin, std::uint64_t end, std::string_view text) {
  // A replacement made for the program or an assistive technology: typing does not join it.
  view_->Replace(begin, end, text, false, false);
}

void TMemo::MoveRange(std::uint64_t begin, std::uint64_t end, std::uint64_t to) {
  const std::uint64_t size = view_->store.Size();
  // The end is clamped first and the beginning then to it, so a reversed or outlying range becomes
  // empty. In a text of 10 bytes, 12 to 20 becomes 10 to 10, and 8 to 5 becomes 5 to 5.
  end = std::min(end, size);
  output_list::MoveText(*view_, std::min(begin, end), end, std::min(to, size));
}

bool TMemo::CanUndo() const {
  return view_->document.CanUndo();
}

bool TMemo::CanRedo() const {
  return view_->document.CanRedo();
}

void TMemo::Undo() {
  view_->Undo();
}

void TMemo::Redo() {
  view_->Redo();
}

void TMemo::Copy() {
  output_list::CopySelection(*view_, *this);
}

void TMemo::Cut() {
  output_list::CutSelection(*view_, *this);
}

void TMemo::Paste() {
  output_list::Paste(*view_, *this, QClipboard::Clipboard);
}

QMimeData* TMemo::SelectionMimeData() const {
  return output_list::SelectionMimeData(*view_, *this);
}

void TMemo::SelectAll() {
  // Both ends go to the start first; the move then carries only the caret to the end and leaves
  // the anchor at 0.
  view_->selection.Collapse(0);
  view_->MoveCaret(view_->store.Size(), true);
}

void TMemo::DeleteSelection() {
  view_->ReplaceSelection({}, false);
}

// The menu is a child of the widget, which deletes it at the latest; a caller that wants it gone
// sooner must see to that, as contextMenuEvent does.
QMenu* TMemo::CreateStandardContextMenu() {
  auto* menu = new QMenu(this);
  const auto add = [&](const char* text, QKeySequence::StandardKey key, const char* name,
                       bool enabled, void (TMemo::*action)()) {
    // Looked up in the context of Qt's own text control, so the labels use the translations Qt
    // ships.
    QString label = QCoreApplication::translate("QWidgetTextControl", text);
    const QKeySequence shortcut(key);
    if (!shortcut.isEmpty() &&
        !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) &&
        QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
      // A menu shows what follows the tab in its shortcut column. The action itself gets no
      // shortcut, as the keys arrive through keyPressEvent.
      label += QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
    }
    QAction* added = menu->addAction(label);
    added->setObjectName(QLatin1String(name));
    added->setEnabled(enabled);
    // The slot runs long after this function has returned, so it captures the member pointer by
    // value, and it enters the guard itself.
    connect(added, &QAction::triggered, this,
            [this, action] { view_->guard.HandleEvent([this, action] { (this->*action)(); }); });
  };
  const bool selection = HasSelection();
  add("&Undo", QKeySequence::Undo, "edit-undo", CanUndo(), &TMemo::Undo);
  add("&Redo", QKeySequence::Redo, "edit-redo", CanRedo(), &TMemo::Redo);
  menu->addSeparator();
  add("Cu&t", QKeySequence::Cut, "edit-cut", selection, &TMemo::Cut);
  add("&Copy", QKeySequence::Copy, "edit-copy", selection, &TMemo::Copy);
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  add("&Paste", QKeySequence::Paste, "edit-paste", clipboard && clipboard->hasText(),
      &TMemo::Paste);
  // UnknownKey yields an empty key sequence, so this entry shows no shortcut.
  add("Delete", QKeySequence::UnknownKey, "edit-delete", selection, &TMemo::DeleteSelection);
  menu->addSeparator();
  add("Select All", QKeySequence::SelectAll, "select-all", !view_->store.Empty(),
      &TMemo::SelectAll);
  return menu;
}

// The toolkit wants a picture now: a failure falls back to the background and the border.
void TMemo::paintEvent(QPaintEvent* event) {
  View& view = *view_;
  const bool painted = view.reports.Run(output_list::FallbackReports::Kind::Paint, [&] {
    output_list::PaintMemo(*this, view, hasFocus() && view.caretOn, event->rect());
    // A line shown from an anchor (after a resize, or a jump far into a long line) finds its own
    // rows between events, whatever put it there.
    if (!view.layout.Settled() && !view.settleTimer.isActive()) view.settleTimer.start(0, this);
  });
  if (!painted) output_list::PaintFallback(*this);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  // Accepted beforehand, so a key whose handling fails before HandleKey ignores it does not go on
  // to the window.
  event->accept();
  view_->guard.HandleEvent([&] { output_list::HandleKey(*view_, *this, event); });
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
  view_->guard.HandleEvent([&] { output_list::DragEntered(*view_, event); });
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
  view_->guard.HandleEvent([&] {
    output_list::DraggedOver(*view_, event, view_->OffsetAtWidgetPoint(event->position()));
    update();
  });
}

void TMemo::dragLeaveEvent(QDragLeaveEvent* event) {
  view_->guard.HandleEvent([&] {
    output_list::DragLeft(*view_, event);
    update();
  });
}

void TMemo::dropEvent(QDropEvent* event) {
  view_->guard.HandleEvent([&] {
    // Asked for before the drop, so the list is repainted even if the drop fails.
    update();
    output_list::Dropped(*view_, *this, event, view_->OffsetAtWidgetPoint(event->position()));
  });
}

void TMemo::wheelEvent(QWheelEvent* event) {
  bool moved = false;
  int steps = 0;
  view_->guard.HandleEvent([&] {
    View& view = *view_;
    // A notch scrolls the rows the desktop asks for, or a page with Ctrl or Shift held, as the
    // toolkit's scroll bars do; parts of a notch add up.
    const bool byPage = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const int rowsPerNotch =
        byPage ? view.layout.WholeRowsShown() : QApplication::wheelScrollLines();
    constexpr qreal kDeltaOfANotch = QWheelEvent::DefaultDeltasPerStep;
    // Qt counts 120 units to a notch. At 3 rows a notch, a delta of 20 adds 0.5 rows: the first
    // such event scrolls nothing, the second makes one row.
    view.wheelRows += event->angleDelta().y() / kDeltaOfANotch * rowsPerNotch;
    // The cast cuts towards zero, so both directions behave alike: -1.5 scrolls by -1 and leaves
    // -0.5 for the next event.
    steps = static_cast<int>(view.wheelRows);
    view.wheelRows -= steps;
    // A positive delta means the wheel was turned away from the user, which moves the view up,
    // hence the changed sign.
    moved = steps != 0 && view.layout.ScrollRows(-std::int64_t{steps});
    if (moved) update();
  });
  // At either end the wheel goes on to the window, which may scroll.
  if (moved || steps == 0) {
    // A part of a notch has been kept in wheelRows, so the event counts as used although nothing
    // has moved yet.
    event->accept();
  } else {
    event->ignore();
  }
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  view_->guard.HandleEvent([&] { output_list::HandleInputMethod(*view_, event); });
}

bool TMemo::AnswerQuery(FunctionRef<void()> work) const noexcept {
  return view_->reports.Run(output_list::FallbackReports::Kind::Query, work);
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  QVariant answer;
  const bool answered = view_->reports.Run(output_list::FallbackReports::Kind::Query, [&] {
    answer = output_list::InputMethodQuery(*view_, *this, query);
  });
  return answered ? answer : QVariant();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  view_->guard.HandleEvent([&] {
    QMenu* menu = CreateStandardContextMenu();
    // popup returns at once, so the menu cannot be deleted here and has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  });
  event->accept();
}

void TMemo::focusInEvent(QFocusEvent* event) {
  view_->guard.HandleEvent([&] {
    view_->RestartBlink();
    update();
  });
  QWidget::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  view_->guard.HandleEvent([&] {
    // The blink phase stays as it was; the caret disappears because paintEvent also asks for the
    // focus.
    view_->blinkTimer.stop();
    update();
  });
  QWidget::focusOutEvent(event);
}

void TMemo::resizeEvent(QResizeEvent*) {
  view_->guard.HandleEvent([&] {
    const QRect area = view_->TextArea();
    view_->layout.SetSize(area.width(), area.height());
    // The deadline is the present moment, so a resize is not held up by a long line; what remains
    // is left to the settle timer.
    if (!view_->layout.Settle(std::chrono::steady_clock::now())) view_->settleTimer.start(0, this);
  });
}

void TMemo::timerEvent(QTimerEvent* event) {
  // The widget's timers share this handler and are told apart by their ids.
  view_->guard.HandleEvent([&] {
    View& view = *view_;
    if (event->timerId() == view.blinkTimer.timerId()) {
      view.caretOn = !view.caretOn;
      update();
    } else if (event->timerId() == view.tripleClickTimer.timerId()) {
      // A QBasicTimer repeats until stopped, so this makes it fire just once.
      view.tripleClickTimer.stop();
    } else if (event->timerId() == view.settleTimer.timerId()) {
      // A slice short enough that input waits for it no longer than for a frame; one that fails
      // is reported once, and the rows found from the view's top stay.
      view.settleTimer.stop();
      // The timer was stopped first and is started again only when rows remain, so a slice that
      // throws leaves no timer running to fail again.
      if (view.layout.Settle(std::chrono::steady_clock::now() + kSettleSlice)) {
        update();
      } else {
        view.settleTimer.start(0, this);
      }
    } else if (event->timerId() == view.autoScrollTimer.timerId()) {
      const QRect area = view.TextArea();
      // One row a tick: up when the pointer is above the text area, otherwise down.
      view.layout.ScrollRows(view.lastMousePoint.y() < area.top() ? -1 : 1);
      // A resting pointer sends no move events, so the drag is repeated at its last point after
      // the scroll to take in the text now under it.
      view.DragTo(view.lastMousePoint);
    }
  });
}

void TMemo::changeEvent(QEvent* event) {
  view_->guard.HandleEvent([&] {
    if (event->type() == QEvent::FontChange) {
      // A new font changes the measures of the text, so the layout must have it before the
      // repaint; a new palette or style needs only the repaint.
      view_->layout.SetFont(font());
      update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
      update();
    }
  });
  QWidget::changeEvent(event);
}
