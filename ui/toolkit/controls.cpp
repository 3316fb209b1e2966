#include "ui/toolkit/controls.h"

#include <qdrawutil.h>

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>
#include <algorithm>
#include <limits>
#include <utility>

#include "ui/toolkit/application.h"

namespace {

void Place(QWidget* control, const QString& name, TBounds bounds) {
  control->setObjectName(name);
  control->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

qsizetype FirstLineBreak(QStringView text) {
  for (qsizetype index = 0; index < text.size(); ++index) {
    if (text[index] == QLatin1Char('\n') || text[index] == QLatin1Char('\r')) return index;
  }
  return -1;
}

qsizetype CommonPrefix(QStringView one, QStringView other) {
  const qsizetype most = std::min(one.size(), other.size());
  qsizetype length = 0;
  while (length < most && one[length] == other[length]) ++length;
  return length;
}

}  // namespace

bool IsPasteAction(const QAction& action) {
  // The menu's action is its paste's translated text, then a tab and the keys.
  return action.text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste");
}

// Every change of the box's text passes here before the box takes it. The box never holds a line
// break, so the text put in is found as the part of the new text the old one lacks: it ends at
// the caret when the caret stands right after it (typing, paste, drop, an input method), else
// (an assistive technology sets the whole text) between the longest common start and end.
class FirstLineOfInsert : public QValidator {
 public:
  explicit FirstLineOfInsert(TEdit* edit) : QValidator(edit), edit_(edit) {}

  State validate(QString& text, int& caret) const override {
    if (FirstLineBreak(text) < 0) return Acceptable;
    DispatchEvent([&] { KeepFirstLine(text, caret); });
    return Acceptable;
  }

 private:
  void KeepFirstLine(QString& text, int& caret) const {
    const QString& before = edit_->shownText_;
    const qsizetype tail = text.size() - caret;
    qsizetype begin = 0;
    qsizetype end = 0;
    const bool endsAtCaret = caret >= 0 && tail >= 0 && tail <= before.size() &&
                             QStringView(before).right(tail) == QStringView(text).mid(caret);
    if (endsAtCaret) {
      end = caret;
      begin = std::min(CommonPrefix(before, QStringView(text).left(end)), before.size() - tail);
    }
    // The caret after an insert means the part it replaced was the selection, or nothing.
    const qsizetype replaced = before.size() - tail - begin;
    if (!endsAtCaret || (replaced != 0 && replaced != edit_->selectedLength_)) {
      begin = CommonPrefix(before, text);
      qsizetype common = 0;
      const qsizetype most = std::min(before.size(), text.size()) - begin;
      while (common < most && before[before.size() - 1 - common] == text[text.size() - 1 - common])
        ++common;
      end = text.size() - common;
    }
    const qsizetype cut = FirstLineBreak(QStringView(text).mid(begin, end - begin));
    if (cut < 0) return;
    text = text.left(begin + cut) + text.mid(end);
    caret = static_cast<int>(begin + cut);
  }

  TEdit* edit_;
};

TEdit::TEdit(QWidget* parent, const QString& name, TBounds bounds, const QString& text)
    : QLineEdit(parent) {
  Place(this, name, bounds);
  // No length limit: the toolkit's default would cut texts at 32767 characters.
  setMaxLength(std::numeric_limits<int>::max());
  setValidator(new FirstLineOfInsert(this));
  const auto remember = [this] {
    shownText_ = this->text();
    selectedLength_ = selectionLength();
  };
  connect(this, &QLineEdit::textChanged, this, remember);
  connect(this, &QLineEdit::selectionChanged, this, remember);
  setText(text);
  setCursorPosition(0);
}

void TEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  RaiseMouseDown(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    event->accept();
    if (middleButtonPaste_) DispatchEvent([&] { QLineEdit::mouseReleaseEvent(event); });
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

// The toolkit's edit of its own text gives the text up whole when its memory runs out, so a
// failure there is reported like any handler's, and the box goes on with the text it had.
void TEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    DispatchEvent([&] { QLineEdit::keyPressEvent(event); });
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TEdit::dropEvent(QDropEvent* event) {
  DispatchEvent([&] { QLineEdit::dropEvent(event); });
}

// The toolkit's own edit menu, whose Paste runs in the guard as the keys' paste does: the menu
// takes its click after this event has returned.
void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint at = event->globalPos();
  DispatchEvent([&] {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
      if (!IsPasteAction(*action)) continue;
      disconnect(action, nullptr, this, nullptr);
      connect(action, &QAction::triggered, this, [this] { DispatchEvent([this] { paste(); }); });
    }
    menu->popup(at);
  });
}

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
    // Every click, from input or not (an assistive technology's press), runs the handler.
    if (OnClick) DispatchEvent([this] { OnClick(this); });
  });
}

// The toolkit's own handling stays outside the dispatch: a failure in it is a fault, not ours.
void TButton::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter comes with the keypad modifier; other modifiers leave the key to the
  // toolkit.
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier)) {
    // The click raises OnClick through the dispatch.
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TPanel::TPanel(QWidget* parent, const QString& name, TBounds bounds, TColor color)
    : QWidget(parent) {
  Place(this, name, bounds);
  PaintBackground(this, color);
}

// A paint must draw at once, so no box may open from it: should the bevels fail to draw, the
// panel shows its background alone and the failure is reported once, after the paint.
void TPanel::paintEvent(QPaintEvent*) {
  try {
    QPainter painter(this);
    const QRect outer = rect();
    qDrawShadePanel(&painter, outer, palette(), /*sunken=*/false, 1);
    qDrawShadePanel(&painter, outer.adjusted(1, 1, -1, -1), palette(), /*sunken=*/true, 1);
    paintFailing_ = false;
  } catch (...) {
    if (!std::exchange(paintFailing_, true) && Application) {
      Application->Post(std::current_exception());
    }
  }
}
