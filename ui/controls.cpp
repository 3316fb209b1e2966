/*
 * Sets up a line edit, a button, a memo and a panel at given bounds and passes clicks on to
 * handlers through DispatchEvent. Memo text takes two steps: AppendLine collects lines in
 * pendingLines_, and AppendLines inserts them into the document in one go. While gathering_ is
 * set, lines stay out of the document until 8 MiB have collected or EndAppends is called, so a
 * gathered series of appends must end with that call.
 */
#include "ui/controls.h"

#include <qdrawutil.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <limits>

#include "engine/series_run.h"
#include "ui/application.h"

namespace {

// Wrapping at word boundaries takes the toolkit time quadratic in the length of a word: minutes
// for a megabyte line. Once a line this long arrives, the memo wraps anywhere instead.
constexpr qsizetype kLongestLineWrappedAtWords = 10000;

// Text after the last break counts too: "ab\ncdef" gives max(2, 7 - 3) = 4, and an empty string
// gives 0.
qsizetype LongestLine(const QString& lines) {
  qsizetype longest = 0;
  qsizetype begin = 0;
  for (qsizetype end = lines.indexOf(QLatin1Char('\n')); end >= 0;
       end = lines.indexOf(QLatin1Char('\n'), begin)) {
    longest = std::max(longest, end - begin);
    begin = end + 1;
  }
  return std::max(longest, lines.size() - begin);
}

void Place(QWidget* control, const QString& name, TBounds bounds) {
  control->setObjectName(name);
  control->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

}  // namespace

TEdit::TEdit(QWidget* parent, const QString& name, TBounds bounds, const QString& text)
    : QLineEdit(parent) {
  Place(this, name, bounds);
  // No length limit: the toolkit's default would cut texts at 32767 characters.
  setMaxLength(std::numeric_limits<int>::max());
  setText(text);
  // setText leaves the cursor at the end; moving it back shows a long text from its beginning.
  setCursorPosition(0);
}

void TEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  RaiseMouseDown(event);
}

// The toolkit sends this event in place of the second press, so OnMouseDown is raised here as
// well.
void TEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  RaiseMouseDown(event);
}

void TEdit::RaiseMouseDown(QMouseEvent* event) {
  if (!OnMouseDown) return;
  const QPoint position = event->position().toPoint();
  const Qt::MouseButton button = event->button();
  const Qt::KeyboardModifiers shift = event->modifiers();
  DispatchEvent([&] { OnMouseDown(this, button, shift, position.x(), position.y()); });
}

TButton::TButton(QWidget* parent, const QString& name, TBounds bounds, const QString& caption)
    : QPushButton(caption, parent) {
  Place(this, name, bounds);
  setAutoDefault(false);
  setDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) DispatchEvent([this] { OnClick(this); });
  });
}

// With auto-default off, the toolkit's button does not click on Return, so it is done here.
void TButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TMemo::TMemo(QWidget* parent, const QString& name, TBounds bounds) : QPlainTextEdit(parent) {
  Place(this, name, bounds);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
}

void TMemo::AppendLines(const QString& lines) {
  // The last block is empty exactly when the content is empty or ends with a line break.
  const bool lastLineOpen = !document()->lastBlock().text().isEmpty();
  // The mode has to change before the long line enters the document. Adding the last block's
  // length can only overestimate, so it errs towards wrapping anywhere.
  if (wordWrapMode() != QTextOption::WrapAnywhere &&
      LongestLine(lines) + document()->lastBlock().length() > kLongestLineWrappedAtWords) {
    setWordWrapMode(QTextOption::WrapAnywhere);
  }
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // In an empty memo "a" becomes "a\n" and a later "b" makes "a\nb\n"; after an open "x" the
  // result is "x\na", with no break at the end.
  cursor.insertText(lastLineOpen ? QLatin1Char('\n') + lines : lines + QLatin1Char('\n'));
  setTextCursor(cursor);
  ensureCursorVisible();
}

void TMemo::AppendLine(std::string_view line) {
  // The flag tells whether a line waits, as the string cannot: one empty line leaves pendingLines_
  // empty yet needs its break before the next.
  if (hasPendingLines_) pendingLines_ += '\n';
  pendingLines_ += line;
  hasPendingLines_ = true;
  if (!gathering_ || pendingLines_.size() >= (8 << 20)) {
    AppendLines(QString::fromStdString(pendingLines_));
    pendingLines_.clear();
    hasPendingLines_ = false;
  }
}

void TMemo::AppendRun(const std::shared_ptr<const engine::SeriesRun>& run) {
  for (engine::Integer line = 0; line < run->Count(); ++line) AppendLine(run->LineAt(line));
}

void TMemo::EndAppends() {
  gathering_ = false;
  if (!hasPendingLines_) return;
  AppendLines(QString::fromStdString(pendingLines_));
  pendingLines_.clear();
  hasPendingLines_ = false;
}

TPanel::TPanel(QWidget* parent, const QString& name, TBounds bounds, TColor color)
    : QWidget(parent) {
  Place(this, name, bounds);
  PaintBackground(this, color);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect outer = rect();
  qDrawShadePanel(&painter, outer, palette(), /*sunken=*/false, 1);
  // Shrunk by one pixel a side, so the sunken edge lies just inside the raised one.
  qDrawShadePanel(&painter, outer.adjusted(1, 1, -1, -1), palette(), /*sunken=*/true, 1);
}
