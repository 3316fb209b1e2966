#include "ui/error_box.h"

#include <QGridLayout>
#include <QPlainTextEdit>

namespace {

// Past this many characters the text goes into a scrolled area inside the box: as a label it
// would make the box taller than any screen and take seconds to lay out.
constexpr qsizetype kLongText = 1024;

// A read-only, scrolled view of the whole text, where the box's own label stands. Where the box
// is not laid out on a grid the view has no place, and the label takes the text after all.
void ShowTextScrolled(QMessageBox& messageBox, const QString& text) {
  auto* grid = qobject_cast<QGridLayout*>(messageBox.layout());
  if (!grid) {
    messageBox.setText(text);
    return;
  }
  auto* view = new QPlainTextEdit(&messageBox);
  view->setObjectName("errorText");
  view->setReadOnly(true);
  view->setWordWrapMode(QTextOption::WrapAnywhere);
  view->setPlainText(text);
  view->setFixedSize(560, 240);
  grid->addWidget(view, 0, 2);
}

}  // namespace

QString ErrorBoxText(const QString& message) {
  // Every character outside ASCII, and each half of a surrogate pair, is greater than ".".
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void MessageBoxPresenter::Present(const ErrorBox& box) {
  QMessageBox messageBox(box.icon, box.caption, QString(), box.buttons);
  // A failure quotes what the user typed: never let it be read as markup.
  messageBox.setTextFormat(Qt::PlainText);
  if (box.text.size() <= kLongText) {
    messageBox.setText(box.text);
  } else {
    ShowTextScrolled(messageBox, box.text);
  }
  messageBox.setWindowModality(Qt::ApplicationModal);
  messageBox.exec();
}
