// The failure net cannot fail: the guarded dispatch takes its work without allocating, so that
// running out of memory anywhere in the work, even at its first allocation, is caught and
// reported rather than unwinding into the toolkit. This program is linked with the failing
// operator new, so that a test can make the next allocation of its own thread fail.
#include <QPaintEvent>
#include <QTest>
#include <memory>
#include <new>
#include <string>

#include "engine/tests/failing_allocation.h"
#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"
#include "ui/toolkit/application.h"

class DispatchAllocationTest : public QObject {
  Q_OBJECT

 private:
  // What the work makes, kept so that its allocation cannot be left out.
  std::unique_ptr<std::string> made_;

 private slots:
  void theGuardIsArmedBeforeTheWorkAllocates_data() {
    QTest::addColumn<bool>("throughTheWidgetsGuard");
    QTest::newRow("DispatchEvent") << false;
    QTest::newRow("the guard a widget is handed") << true;
  }

  // Work whose closure is larger than any callable kept without allocating: the first allocation
  // that fails is the work's own, inside the guard, and is shown as "Out of memory.".
  void theGuardIsArmedBeforeTheWorkAllocates() {
    QFETCH(bool, throughTheWidgetsGuard);
    made_.reset();
    std::vector<ErrorBox>& boxes = RecordErrorBoxes();
    EventGuard& guard = *Application;
    bool started = false;
    const std::uint64_t first = 1;
    const std::uint64_t second = 2;
    const std::uint64_t third = 3;
    const auto work = [this, &started, first, second, third] {
      started = true;
      made_ = std::make_unique<std::string>(first + second + third, 'x');
    };
    bool escaped = false;
    failing_allocation::FailAfter(0, true);
    try {
      if (throughTheWidgetsGuard) {
        guard.HandleEvent(work);
      } else {
        DispatchEvent(work);
      }
    } catch (const std::bad_alloc&) {
      escaped = true;
    }
    failing_allocation::Stop();
    QVERIFY2(!escaped, "running out of memory unwound past the guard");
    QVERIFY(started);
    QVERIFY(!made_);
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes.front().text, QString("Out of memory."));

    // Once memory is there again the same work runs to its end.
    DispatchEvent(work);
    QVERIFY(made_);
    QCOMPARE(*made_, std::string(6, 'x'));
    QCOMPARE(boxes.size(), std::size_t{1});
  }

  // The panel of the line-count window paints with the Nth allocation of its paint failing, for
  // every N until a paint succeeds: no box opens inside the paint, one report follows it for a
  // run of failing paints, and nothing escapes into the toolkit.
  void aFailingPanelPaintReportsOnceAfterThePaint() {
    QVERIFY(StartWindows());
    std::vector<ErrorBox>& boxes = RecordErrorBoxes();
    Form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QWidget* panel = Form2->Panel1;
    int failedPaints = 0;
    for (int allocation = 1; allocation < 200; ++allocation) {
      const std::size_t before = boxes.size();
      // Delivered as the toolkit delivers it to the panel, without the toolkit's painting around
      // it, whose own allocations are not the panel's to handle.
      QPaintEvent paint(panel->rect());
      failing_allocation::FailAfter(allocation - 1, true);
      QCoreApplication::sendEvent(panel, &paint);
      const bool failed = failing_allocation::Failed();
      failing_allocation::Stop();
      QCOMPARE(boxes.size(), before);
      if (!failed) break;
      ++failedPaints;
      QCoreApplication::processEvents();
    }
    QVERIFY(failedPaints > 0);
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes.front().text, QString("Out of memory."));
    EndWindows();
  }
};

SERIESGEN_UI_TEST_MAIN(DispatchAllocationTest)
#include "dispatch_allocation_test.moc"
