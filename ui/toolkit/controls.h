// The standard controls of the designed windows, on Qt widgets: each places itself at its
// designed pixels and raises its event through the application's guarded dispatch.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "ui/platform/system_colors.h"

class QAction;

// Position and size in pixels within the parent's client area.
struct TBounds {
  int left;
  int top;
  int width;
  int height;
};

// The arguments of a mouse-down event, which no handler of this system looks at.
using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button,
                                       Qt::KeyboardModifiers shift, int x, int y)>;
using TNotifyEvent = std::function<void(QObject* sender)>;

// Single-line edit box, drawn flat. Text put in with line breaks (a paste, a drop, an input
// method's or an assistive technology's insert) keeps what comes before the first break.
// Whether `action` is the Paste of an edit box's own menu.
bool IsPasteAction(const QAction& action);

class TEdit : public QLineEdit {
 public:
  TEdit(QWidget* parent, const QString& name, TBounds bounds, const QString& text = {});

  // Raised by every press of a mouse button, after the box has handled the press itself, and
  // once more by the second press of a double click.
  TMouseEvent OnMouseDown;

  // Where the platform has a primary selection (X11), releasing the middle button pastes it into
  // the box; a box whose text a press must leave as it was turns that off.
  void SetMiddleButtonPaste(bool enabled) { middleButtonPaste_ = enabled; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // A paste (the keys', the middle button's, the edit menu's or a drop) puts in as much as the
  // other program gave: should it not fit in memory, the box keeps its text and "Out of memory."
  // is shown.
  void keyPressEvent(QKeyEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void RaiseMouseDown(QMouseEvent* event);

  friend class FirstLineOfInsert;
  // The text and the length of the selection as they were before the edit being checked.
  QString shownText_;
  qsizetype selectedLength_ = 0;
  bool middleButtonPaste_ = true;
};

// Push button. It is never a default button; Space and Enter (the main keyboard's or the keypad's)
// click it while it has the focus.
class TButton : public QPushButton {
 public:
  TButton(QWidget* parent, const QString& name, TBounds bounds, const QString& caption);

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Panel with a raised outer and a lowered inner bevel, one pixel each, and no caption.
class TPanel : public QWidget {
 public:
  TPanel(QWidget* parent, const QString& name, TBounds bounds, TColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Set while paints fail, so that a run of failing paints makes one report.
  bool paintFailing_ = false;
};
