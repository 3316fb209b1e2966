// The error box in which every failure of an event handler reaches the user.
#pragma once

#include <QMessageBox>
#include <QString>

struct ErrorBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::Critical;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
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
class MessageBoxPresenter : public ErrorPresenter {
 public:
  void Present(const ErrorBox& box) override;
};
