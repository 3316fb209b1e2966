#include "ui/toolkit/error_box.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>
#include <memory>

#include "ui/platform/window_manager_hints.h"

namespace {

// Past this many characters the text goes into a scrolled area inside the box: as a label it
// would make the box taller than any screen and take seconds to lay out.
constexpr qsizetype kLongText = 1024;

// Lines of a shorter text break at this width when they are longer.
constexpr int kWrapWidth = 420;

// What the screen must keep free for the title bar, the margins and the OK button below the text.
constexpr int kRoomAroundText = 160;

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
      return std::min(height, MostHeight());
    } catch (...) {
      return MostHeight();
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

  int MostHeight() const {
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    return std::max(fontMetrics().lineSpacing(),
                    shownOn->availableGeometry().height() - kRoomAroundText);
  }
};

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
  return true;
}

// A read-only, scrolled view of the whole text, where the box's own label stands.
void ShowTextScrolled(QMessageBox& messageBox, const QString& text) {
  auto* view = new QPlainTextEdit(&messageBox);
  view->setObjectName("errorText");
  view->setReadOnly(true);
  view->setWordWrapMode(QTextOption::WrapAnywhere);
  view->setPlainText(text);
  view->setFixedSize(560, 240);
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

// The box tells the window manager that it offers closing only, as it appears.
class ErrorMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // Not through the guarded dispatch: this box is the reporting of failures itself, and the hint
  // cannot fail.
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (!event->spontaneous()) HintMessageBox(this);
  }
};

}  // namespace

QString ErrorBoxText(const QString& message) {
  // Every character outside ASCII, and each half of a surrogate pair, is greater than ".".
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void MessageBoxPresenter::Present(const ErrorBox& box) {
  ErrorMessageBox messageBox(box.icon, box.caption, QString(), box.buttons);
  // A failure quotes what the user typed: never let it be read as markup.
  messageBox.setTextFormat(Qt::PlainText);
  if (box.text.size() <= kLongText) {
    ShowTextWrapped(messageBox, box.text);
  } else {
    ShowTextScrolled(messageBox, box.text);
  }
  messageBox.setWindowModality(Qt::ApplicationModal);
  messageBox.exec();
}
