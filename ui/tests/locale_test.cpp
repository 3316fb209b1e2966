// The toolkit's own texts in the user's language: this program runs under a Traditional Chinese
// locale (its environment says so), where the edit menu and the standard buttons come from Qt's
// translations and the program's own captions stay as they are.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "engine/failures.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"

class LocaleTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    MainTemplateRow = engine::TemplateRow();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    RecordErrorBoxes();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
  }

  void cleanup() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    Application->DestroyForms();
  }

  void theRunsLocaleIsTraditionalChinese() { QCOMPARE(QLocale().name(), QString("zh_TW")); }

  void aRightPressOnACellOpensTheEditMenuInTheUsersLanguage_data() {
    // Each command is known by its shortcut, which the menu shows after a tab.
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("text");
    QTest::newRow("undo") << QKeySequence(QKeySequence::Undo) << QString("復原(&U)");
    QTest::newRow("cut") << QKeySequence(QKeySequence::Cut) << QString("剪下(&T)");
    QTest::newRow("copy") << QKeySequence(QKeySequence::Copy) << QString("複製(&C)");
    QTest::newRow("paste") << QKeySequence(QKeySequence::Paste) << QString("貼上(&P)");
  }

  void aRightPressOnACellOpensTheEditMenuInTheUsersLanguage() {
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, text);
    Form1->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
    // Through the window, where the toolkit turns the press into the request for a menu.
    const QPoint cell = Form1->Edit7->mapTo(Form1, Form1->Edit7->rect().center());
    QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, {}, cell);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList commands;
    for (const QAction* item : menu->actions()) {
      if (item->text().section(QLatin1Char('\t'), 1) ==
          shortcut.toString(QKeySequence::NativeText)) {
        commands << item->text().section(QLatin1Char('\t'), 0, 0);
      }
    }
    QCOMPARE(commands, QStringList{text});
    // The press selected the cell, as any press does.
    QCOMPARE(MainTemplateRow.ModifyFlag(7), 1);
  }

  void theErrorBoxsButtonIsInTheUsersLanguage() {
    Application->SetErrorPresenter(std::make_unique<MessageBoxPresenter>());
    QString button, caption, message;
    const ModalWindowCloser closer([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return;
      button = box->button(QMessageBox::Ok)->text();
      caption = box->windowTitle();
      message = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    Application->HandleEvent([] { throw engine::EDivByZero(); });
    QVERIFY(closer.Came());
    QCOMPARE(button, QString("確定"));
    // The program's own texts are as they were.
    QCOMPARE(caption, Application->Title());
    QCOMPARE(message, QString("Division by zero."));
  }

  void theProgramsCaptionsStayAsTheyAre_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Button1") << "Button1"
                             << "記憶";
    QTest::newRow("Button4") << "Button4"
                             << "輸出";
    QTest::newRow("Button6") << "Button6"
                             << "結束程式";
  }

  void theProgramsCaptionsStayAsTheyAre() {
    QFETCH(QString, control);
    QFETCH(QString, caption);
    auto* button = Form1->ClientArea()->findChild<QPushButton*>(control);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(Form1->windowTitle(), QString("Form1"));
  }
};

SERIESGEN_UI_TEST_MAIN(LocaleTest)
#include "locale_test.moc"
