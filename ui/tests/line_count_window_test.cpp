// The line-count window: its layout, showing and hiding, and the count it keeps.
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"

// Drives Form2 with clicks and keys, largely through Form1, and checks both the window's state and
// the text left in its Edit1. The windows are started and ended around each test function and each
// data row, so no row sees text typed in another. Form1's Button2 shows the window, its own
// Button1 hides it, and Form1's Button4 reads the count from it whether or not it is on the
// screen.
class LineCountWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(StartWindows()); }

  void cleanup() { EndWindows(); }

  void window() {
    QVERIFY(Form2->isHidden());
    QCOMPARE(Form2->windowTitle(), QString("Form2"));
    QVERIFY(Form2->windowFlags() & Qt::FramelessWindowHint);
    // Not owned by the main window: a top-level window of its own.
    QVERIFY(Form2->parentWidget() == nullptr);
    QVERIFY(!Form2->isModal());
    QCOMPARE(Form2->pos(), QPoint(356, 279));
    QCOMPARE(Form2->size(), QSize(330, 37));
    // The panel's face and the strips of window beside it share one colour.
    const QImage picture = Form2->grab().toImage();
    const QColor face = SystemColor(TColor::clGradientActiveCaption);
    // The panel covers x 0 to 320 and y 0 to 32 of the 330 by 37 window, so (325, 20) lies right
    // of it and (100, 35) below it. (318, 20) is on the panel, clear of Button1, which ends at x
    // 312.
    QCOMPARE(picture.pixel(325, 20), face.rgb());
    QCOMPARE(picture.pixel(100, 35), face.rgb());
    QCOMPARE(picture.pixel(318, 20), face.rgb());
    // The raised outer bevel is light at the top left and dark at the bottom right.
    QVERIFY(picture.pixelColor(0, 10).lightness() > picture.pixelColor(320, 10).lightness());
  }

  void layout_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("text");
    QTest::newRow("Panel1") << "Form2" << QRect(0, 0, 321, 33) << QString();
    QTest::newRow("Edit1") << "Panel1" << QRect(8, 6, 241, 19) << QString();
    QTest::newRow("Button1") << "Panel1" << QRect(254, 8, 59, 17) << QString("確定");
  }

  void layout() {
    QFETCH(QString, parent);
    QFETCH(QRect, bounds);
    QFETCH(QString, text);
    // The row's name doubles as the object name to look for. The search is recursive, so it also
    // finds the controls inside Panel1.
    auto* control = Form2->findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(control);
    QCOMPARE(
        control->parentWidget() == Form2 ? QString("Form2") : control->parentWidget()->objectName(),
        parent);
    QCOMPARE(control->geometry(), bounds);
    // Text is compared for edit fields and buttons; a control of another kind is checked by parent
    // and bounds alone.
    if (auto* edit = dynamic_cast<TEdit*>(control)) QCOMPARE(edit->text(), text);
    if (auto* button = dynamic_cast<TButton*>(control)) QCOMPARE(button->text(), text);
  }

  void panelIsNoTabStopAndTheCountFieldComesFirst() {
    QCOMPARE(Form2->Panel1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Form2->Edit1->nextInFocusChain(), static_cast<QWidget*>(Form2->Button1));
  }

  void showAndHideKeepTheCount() {
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QVERIFY(Form2->isVisible());
    // Activation and focus arrive through the event loop, so they are waited for before any key is
    // sent.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form2->Edit1));
    QVERIFY(!Form2->windowIcon().isNull());
    QTest::keyClicks(Form2->Edit1, " 12a");

    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    QVERIFY(Form2->isHidden());
    QCOMPARE(Form2->Edit1->text(), QString(" 12a"));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));

    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->Edit1->text(), QString(" 12a"));
  }

  void showingAgainLeavesOneWindowRaised() {
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    // Puts Form2 behind while it is still visible, so the second click has to activate it again.
    Form1->activateWindow();
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QVERIFY(Form2->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    int countWindows = 0;
    // The list includes hidden top-level windows, so a second instance would be counted even if it
    // never showed.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (dynamic_cast<TForm2*>(window)) ++countWindows;
    }
    QCOMPARE(countWindows, 1);
  }

  void enterAndEscapeDoNotHideIt() {
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    Form2->Edit1->setFocus();
    QTest::keyClick(Form2->Edit1, Qt::Key_Return);
    QTest::keyClick(Form2->Edit1, Qt::Key_Enter);
    QTest::keyClick(Form2->Edit1, Qt::Key_Escape);
    QVERIFY(Form2->isVisible());
  }

  void aCloseRequestOnlyHidesIt() {
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QTest::keyClicks(Form2->Edit1, "4");
    // Turns null if the window is destroyed, which lets the check below fail before anything is
    // read through it.
    const QPointer<TForm2> window = Form2;
    QVERIFY(window->close());
    // A window deleted on close would go with the deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);
    QCOMPARE(Form2, window.data());
    QVERIFY(window->isHidden());
    QCOMPARE(window->Edit1->text(), QString("4"));
  }

  void theCountIsReadWhileHidden() {
    // The cell is selected first because selecting one writes the start field, which would replace
    // the 10 set next.
    QTest::mouseClick(Form1->Edit1, Qt::LeftButton);
    Form1->Edit19->setText("10");
    Form1->Edit20->setText("-");
    Form1->Edit21->setText("4");
    Form2->Edit1->setText("4");
    QVERIFY(Form2->isHidden());
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    // The start itself is not listed: 10 - 4 gives 6, then 2, -2 and -6, four lines for a count of
    // 4, each ended by a break.
    QCOMPARE(Form1->Memo1->toPlainText(), QString("6\n2\n-2\n-6\n"));
  }
};

SERIESGEN_UI_TEST_MAIN(LineCountWindowTest)
#include "line_count_window_test.moc"
