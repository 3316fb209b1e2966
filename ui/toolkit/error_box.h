// The error box in which every failure of an event handler reaches the user.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

struct ErrorBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::Critical;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  // The window the box belongs to, the main window: the window manager keeps the box with it.
  QPointer<QWidget> owner = {};
};

// The failure's message as the box shows it: a "." is added when the last character is greater
// than "." (so after letters, digits and CJK characters, not after "!", ")", "," or a space).
QString ErrorBoxText(const QString& message);

// Shows an error box and returns once the user has closed it. The application's presenter is a
// real message box; tests put a recording one in its place.
class ErrorPresenter {
 public:
  virtual ~ErrorPresenter() = default;
  virtual void Present(const ErrorBox& box) = 0;
};

// A message box modal to the whole application, its text shown as plain text whatever it holds.
// It is a dialog of its owner for the window manager, and while it is open a click on or the
// activation of any other window of the program brings it back to the front, minimised or not.
class MessageBoxPresenter : public ErrorPresenter {
 public:
  void Present(const ErrorBox& box) override;
};
