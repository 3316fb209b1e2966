// A failure that reaches the toolkit's delivery of an event, past the guarded dispatch: a fault
// of the program, which ends the run without a box. A fault ends the run it happens in, so CTest
// runs each test function as a program of its own.
#include <QTest>
#include <stdexcept>

#include "engine/failures.h"

#include "ui/tests/ui_test_support.h"

namespace {

// A widget of ours that breaks the rule: its event handling runs outside the dispatch.
class UnguardedWidget : public QWidget {
 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::out_of_range("cell 19 is beyond the row");
    return QWidget::event(event);
  }
};

}  // namespace

class FaultTest : public QObject {
  Q_OBJECT

 private:
  std::vector<ErrorBox>* boxes_ = nullptr;

 private slots:
  void init() {
    if (Application->Faults() > 0) QSKIP("A fault has ended this run; run the function alone.");
    boxes_ = &RecordErrorBoxes();
  }

  void cleanup() { EndWindows(); }

  void aFaultInTheLoopEndsTheRunWithoutABox() {
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    UnguardedWidget widget;
    bool windowShown = false;
    QTimer inTheLoop;
    inTheLoop.setSingleShot(true);
    inTheLoop.callOnTimeout([&] {
      windowShown = Form1->isVisible();
      QEvent event(QEvent::User);
      QCoreApplication::sendEvent(&widget, &event);
    });
    inTheLoop.start(0);
    const StandardErrorCapture standardError;
    const LoopGuard guard;
    const int exitCode = Application->Execute([] { Application->Run(); });

    QCOMPARE(exitCode, 0);
    QVERIFY(windowShown);
    QVERIFY(!guard.Fired());
    QCOMPARE(Application->Faults(), 1);
    QVERIFY(boxes_->empty());
    QVERIFY2(standardError.Text().contains("fault") &&
                 standardError.Text().contains("cell 19 is beyond the row"),
             qPrintable(standardError.Text()));
    // The run ends in order: the windows are destroyed as at its end.
    Application->DestroyForms();
    QVERIFY(Form1 == nullptr);
    QVERIFY(Form2 == nullptr);
  }

  void aFaultBeforeTheLoopEndsTheRunBeforeAnyWindowShows() {
    const StandardErrorCapture standardError;
    const LoopGuard guard;
    const int exitCode = Application->Execute([&] {
      Application->CreateForm(Form1);
      UnguardedWidget widget;
      QEvent event(QEvent::User);
      QCoreApplication::sendEvent(&widget, &event);
      Application->CreateForm(Form2);
      Application->Run();
    });

    QCOMPARE(exitCode, 0);
    QVERIFY(!guard.Fired());
    QVERIFY(Form1->isHidden());
    QCOMPARE(Application->Faults(), 1);
    QVERIFY(boxes_->empty());
    QVERIFY(standardError.Text().contains("cell 19 is beyond the row"));
    // Nothing after a fault opens a box: a failure of a handler is only written out.
    Application->HandleEvent([] { throw engine::EDivByZero(); });
    QVERIFY(boxes_->empty());
    QVERIFY(standardError.Text().contains("Division by zero"));
  }
};

SERIESGEN_UI_TEST_MAIN(FaultTest)
#include "fault_test.moc"
