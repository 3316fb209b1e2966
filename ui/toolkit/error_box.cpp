#include "ui/toolkit/error_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "ui/platform/other_window_input.h"
#include "ui/platform/window_manager_hints.h"

namespace {

// Past this many characters the text goes into a scrolled area inside the box: as a label it
// would make the box taller than any screen and take seconds to lay out.
constexpr qsizetype kLongText = 1024;

// Lines of a shorter text break at this width when they are longer.
constexpr int kWrapWidth = 420;

// What the screen must keep free for the title bar, the margins and the OK button below the text.
constexpr int kRoomAroundText = 160;

// The width of the view of a longer text.
constexpr int kScrolledWidth = 560;

// Beside its caption a title bar holds the window's icon and its buttons, each about as wide as
// the bar is high, and margins: room for eight of them.
constexpr int kTitleBarRoomInLines = 8;

// The most height the screen gives a text view of the box before the view scrolls.
int MostTextHeight(const QWidget* view) {
  const QScreen* shownOn = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
  return std::max(view->fontMetrics().lineSpacing(),
                  shownOn->availableGeometry().height() - kRoomAroundText);
}

// The text of the box where its label stands, wrapped at blanks and, where a word is wider than
// the box, inside the word: the box's own label cuts such a word off, and every character of the
// message must show. It is as high as the text, or scrolls when the screen cannot hold that.
class WrappedText : public QTextEdit {
 public:
  WrappedText(QWidget* parent, const QString& text) : QTextEdit(parent) {
    setObjectName("errorText");
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    // Like the label it stands for: the OK button keeps the keyboard.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    setPalette(colours);
    setPlainText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }

  // The toolkit asks for sizes while it lays the box out: should measuring run out of memory, the
  // view takes the most height the screen allows and scrolls.
  int heightForWidth(int width) const override {
    try {
      const int frame = 2 * frameWidth();
      const std::unique_ptr<QTextDocument> measured = Measured();
      measured->setTextWidth(std::max(1, width - frame));
      const int height = static_cast<int>(std::ceil(measured->size().height())) + frame;
      return std::min(height, MostTextHeight(this));
    } catch (...) {
      return MostTextHeight(this);
    }
  }

  QSize sizeHint() const override {
    int width = kWrapWidth;
    try {
      width = std::min(static_cast<int>(std::ceil(Measured()->idealWidth())), kWrapWidth);
    } catch (...) {
    }
    width += 2 * frameWidth();
    return {width, heightForWidth(width)};
  }

  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  // The text laid out apart from the view, as the view lays it out, for any width.
  std::unique_ptr<QTextDocument> Measured() const {
    auto measured = std::make_unique<QTextDocument>();
    measured->setDefaultFont(document()->defaultFont());
    measured->setDefaultTextOption(document()->defaultTextOption());
    measured->setDocumentMargin(document()->documentMargin());
    measured->setPlainText(toPlainText());
    return measured;
  }
};

// The most of the message assistive technology is given at once, in UTF-16 units: 3 MiB as the
// bus's UTF-8, far within the most a D-Bus message holds.
constexpr qsizetype kLongestSpokenText = 1 << 20;

// The message's view, to assistive technology, is the label it stands for: a screen reader
// reads the showing labels of an alert, and would pass over a text box. Its text is read as a
// label's is, whole or by characters, words and lines, and nothing of it is selected.
class MessageTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  MessageTextAccessible(QWidget* view, QString text)
      : QAccessibleWidget(view, QAccessible::StaticText), text_(std::move(text)) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Name) return text_;
    return QAccessibleWidget::text(type);
  }

  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    if (endOffset < 0) endOffset = characterCount();
    return text_.mid(startOffset, std::max(0, endOffset - startOffset));
  }
  int characterCount() const override { return static_cast<int>(text_.size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

 private:
  QString text_;
};

// The name both views of the message go by.
constexpr char kMessageView[] = "errorText";

QString MessageOf(QObject* view) {
  QString text;
  if (auto* wrapped = qobject_cast<QTextEdit*>(view)) text = wrapped->toPlainText();
  if (auto* scrolled = qobject_cast<QPlainTextEdit*>(view)) text = scrolled->toPlainText();
  return text.left(kLongestSpokenText);
}

QAccessibleInterface* MessageTextFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<QWidget*>(object);
  if (!view || view->objectName() != QLatin1String(kMessageView) ||
      !qobject_cast<QMessageBox*>(view->parentWidget())) {
    return nullptr;
  }
  // A query of the toolkit's: without the memory for the text, the toolkit's own interface
  // stands in.
  try {
    return new MessageTextAccessible(view, MessageOf(view));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Puts `view` in the place of the box's label. Where the box has no grid or no label the view has
// no place, and the label shows the text after all.
bool ReplaceLabel(QMessageBox& messageBox, QWidget* view) {
  auto* grid = qobject_cast<QGridLayout*>(messageBox.layout());
  auto* label = messageBox.findChild<QLabel*>("qt_msgbox_label");
  const int index = grid && label ? grid->indexOf(label) : -1;
  if (index < 0) return false;
  int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
  grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
  label->hide();
  grid->addWidget(view, row, column, rowSpan, columnSpan);
  // Assistive technology may have asked for the view while it was made, before it was the
  // message's: it is then given the label it stands for from now on.
  if (QAccessible::isActive()) {
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view)) {
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
  }
  return true;
}

// How high `view` must be to show `text` whole, broken anywhere as the view breaks it; past `most`
// the text is laid out no further, so that a text of any length costs what the screen holds.
int WholeTextHeight(const QPlainTextEdit& view, const QString& text, int most) {
  const qreal margin = view.document()->documentMargin();
  const int frame = 2 * view.frameWidth() + static_cast<int>(std::ceil(2 * margin));
  const qreal lineWidth = kScrolledWidth - frame;
  // No line holds more characters than it has pixels, and no more lines than `most` are laid out.
  const qsizetype mostCharacters =
      static_cast<qsizetype>(lineWidth + 1) * (most / std::max(1, view.fontMetrics().height()) + 1);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  qreal height = 0;
  qsizetype paragraphStart = 0;
  while (paragraphStart <= text.size() && height <= most) {
    qsizetype paragraphEnd = text.indexOf(QLatin1Char('\n'), paragraphStart);
    if (paragraphEnd < 0) paragraphEnd = text.size();
    QTextLayout layout(
        text.mid(paragraphStart, std::min(paragraphEnd - paragraphStart, mostCharacters)),
        view.font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && height <= most;
         line = layout.createLine()) {
      line.setLineWidth(lineWidth);
      height += line.height();
    }
    layout.endLayout();
    paragraphStart = paragraphEnd + 1;
  }
  // The view scrolls by whole lines and counts a line cut at the bottom as one more: a line of
  // room keeps the last one clear of that.
  return static_cast<int>(std::ceil(height)) + frame + view.fontMetrics().lineSpacing();
}

// A read-only view of the whole text, where the box's own label stands: as high as the text, and
// scrolled only when the screen cannot hold that.
void ShowTextScrolled(QMessageBox& messageBox, const QString& text) {
  auto* view = new QPlainTextEdit(&messageBox);
  view->setObjectName("errorText");
  view->setReadOnly(true);
  view->setWordWrapMode(QTextOption::WrapAnywhere);
  view->setPlainText(text);
  const int most = MostTextHeight(view);
  view->setFixedSize(kScrolledWidth, std::min(most, WholeTextHeight(*view, text, most)));
  if (!ReplaceLabel(messageBox, view)) {
    delete view;
    messageBox.setText(text);
  }
}

void ShowTextWrapped(QMessageBox& messageBox, const QString& text) {
  // The label keeps the text too, for whoever asks the box for it (and its copy command).
  messageBox.setText(text);
  auto* view = new WrappedText(&messageBox, text);
  if (!ReplaceLabel(messageBox, view)) delete view;
}

// Keeps the box at least as wide as its title bar needs to show the caption whole: the window
// manager would cut it short otherwise. Title bars are commonly set in the bold of the font.
void MakeRoomForCaption(QMessageBox& messageBox, const QString& caption) {
  auto* grid = qobject_cast<QGridLayout*>(messageBox.layout());
  if (!grid || caption.isEmpty()) return;
  QFont titleFont = messageBox.font();
  titleFont.setBold(true);
  const QFontMetrics title(titleFont);
  const int width = title.horizontalAdvance(caption) + kTitleBarRoomInLines * title.height();
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// The box tells the window manager that it offers closing only, and that an empty caption is
// empty, as it appears.
class ErrorMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // Not through the guarded dispatch: this box is the reporting of failures itself, and the hints
  // cannot fail.
  // The toolkit centres the box over its owner by a guess of the window manager's frame, which
  // a tall box can get wrong by the title bar's height: its text keeps half the room it leaves on
  // the screen above it and below it, so the frame stays on the screen however large it is.
  void KeepClearOfTheScreensEdges() {
    const QRect area = screen()->availableGeometry();
    const int margin = kRoomAroundText / 2;
    const QRect placed = geometry();
    const int lowest = std::max(area.top() + margin, area.bottom() + 1 - margin - placed.height());
    const int top = std::clamp(placed.top(), area.top() + margin, lowest);
    if (top != placed.top()) move(pos() + QPoint(0, top - placed.top()));
  }

  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (event->spontaneous()) return;
    KeepClearOfTheScreensEdges();
    HintMessageBox(this);
    if (windowTitle().isEmpty()) HintEmptyCaption(this);
  }
};

// For the window manager the box is a dialog of its owner, so that it keeps the box with it (and,
// where it honours that, offers no minimise for it).
void BelongTo(QMessageBox& messageBox, QWidget* owner) {
  if (!owner || !owner->isWindow()) return;
  messageBox.winId();
  QWindow* box = messageBox.windowHandle();
  QWindow* ownerWindow = owner->windowHandle();
  if (box && ownerWindow) box->setTransientParent(ownerWindow);
}

// As a modal box of the design's platform comes back whenever its application is turned to: the
// program's other windows take no input while it is open, so it must never stay out of sight.
void BringToFront(QMessageBox& messageBox) {
  if (messageBox.windowState() & Qt::WindowMinimized) {
    messageBox.setWindowState(messageBox.windowState() & ~Qt::WindowMinimized);
  }
  messageBox.show();
  messageBox.raise();
  messageBox.activateWindow();
}

}  // namespace

QString ErrorBoxText(const QString& message) {
  // Every character outside ASCII, and each half of a surrogate pair, is greater than ".".
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void MessageBoxPresenter::Present(const ErrorBox& box) {
  static const bool messageSpoken = [] {
    QAccessible::installFactory(MessageTextFactory);
    return true;
  }();
  Q_UNUSED(messageSpoken);
  ErrorMessageBox messageBox(box.icon, box.caption, QString(), box.buttons);
  // A failure quotes what the user typed: never let it be read as markup.
  messageBox.setTextFormat(Qt::PlainText);
  if (box.text.size() <= kLongText) {
    ShowTextWrapped(messageBox, box.text);
  } else {
    ShowTextScrolled(messageBox, box.text);
  }
  MakeRoomForCaption(messageBox, box.caption);
  BelongTo(messageBox, box.owner);
  messageBox.setWindowModality(Qt::ApplicationModal);
  const OtherWindowInput turnedAway(&messageBox, [&messageBox] { BringToFront(messageBox); });
  messageBox.exec();
}
