#include "ui/error_box.h"

QString ErrorBoxText(const QString& message) {
  // Every character outside ASCII, and each half of a surrogate pair, is greater than ".".
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void MessageBoxPresenter::Present(const ErrorBox& box) {
  QMessageBox messageBox(box.icon, box.caption, box.text, box.buttons);
  // A failure quotes what the user typed: never let it be read as markup.
  messageBox.setTextFormat(Qt::PlainText);
  messageBox.setWindowModality(Qt::ApplicationModal);
  messageBox.exec();
}
