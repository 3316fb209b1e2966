#include "ui/toolkit/controls.h"

#include <qdrawutil.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <limits>

#include "ui/toolkit/application.h"

namespace {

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
  setCursorPosition(0);
}

void TEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  RaiseMouseDown(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && !middleButtonPaste_) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  RaiseMouseDown(event);
}

void TEdit::RaiseMouseDown(QMouseEvent* event) {
  // No handler starts while series output runs, whatever reached the box meanwhile.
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
    // A click that does not come from input (assistive technology's press, for one) must not
    // start a handler while series output runs either.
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

void TPanel::paintEvent(QPaintEvent*) {
  DispatchEvent([this] {
    QPainter painter(this);
    const QRect outer = rect();
    qDrawShadePanel(&painter, outer, palette(), /*sunken=*/false, 1);
    qDrawShadePanel(&painter, outer.adjusted(1, 1, -1, -1), palette(), /*sunken=*/true, 1);
  });
}
