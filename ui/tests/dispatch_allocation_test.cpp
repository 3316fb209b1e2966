// The failure net cannot fail: the guarded dispatch takes its work without allocating, so that
// running out of memory anywhere in the work, even at its first allocation, is caught and
// reported rather than unwinding into the toolkit. This program replaces the global operator
// new so that a test can make the next allocation of its own thread fail.
#include <QPaintEvent>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"
#include "ui/toolkit/application.h"

namespace {

// Only the test's own thread is made to fail: the toolkit's threads allocate as they like.
thread_local bool failNextAllocation = false;
// When above zero, the allocation that brings it to zero fails, and so does every later one while
// failEveryAllocation is set.
thread_local int failingCountdown = 0;
thread_local bool failEveryAllocation = false;

}  // namespace

// The replacements allocate with malloc, so free is the matching release; once they are inlined,
// the compiler can no longer see that and takes free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (failNextAllocation) {
    failNextAllocation = false;
    throw std::bad_alloc();
  }
  if (failingCountdown > 0 && --failingCountdown == 0) {
    if (failEveryAllocation) failingCountdown = 1;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
#pragma GCC diagnostic pop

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
    failNextAllocation = true;
    try {
      if (throughTheWidgetsGuard) {
        guard.HandleEvent(work);
      } else {
        DispatchEvent(work);
      }
    } catch (const std::bad_alloc&) {
      escaped = true;
    }
    failNextAllocation = false;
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
      failingCountdown = allocation;
      QCoreApplication::sendEvent(panel, &paint);
      const bool failed = failingCountdown == 0;
      failingCountdown = 0;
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
