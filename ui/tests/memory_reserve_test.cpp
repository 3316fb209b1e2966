// Once the windows are shown and the address space is used up to its limit (ulimit -v), a failure
// to allocate still reaches the user: the error box says "Out of memory.", made from the room the
// application keeps back for it. With no large block left (what a large allocation that failed
// leaves), an error box of any failure still opens. A program of its own, since it lowers the
// process's limit.
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/failures.h"
#include "ui/tests/ui_test_support.h"

namespace {

// The process's address space now, in bytes.
rlim_t AddressSpaceInUse() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmSize:")) {
      return line.mid(7).trimmed().split(' ').front().toULongLong() * 1024;
    }
  }
  return 0;
}

// Takes every block of address space of at least `smallest` bytes that the limit still allows,
// the large ones first.
std::vector<void*> TakeAllAddressSpace(std::size_t smallest = 64) {
  std::vector<void*> blocks;
  blocks.reserve(1 << 20);
  for (std::size_t size = 1 << 20; size >= smallest; size /= 4) {
    while (blocks.size() < blocks.capacity()) {
      void* block = std::malloc(size);
      if (!block) break;
      blocks.push_back(block);
    }
  }
  return blocks;
}

// Runs `work` with the address space limited to what the process uses now and 64 MiB more, all
// of it taken in blocks of `smallest` bytes and more; false when no block could be taken.
template <class Work>
bool WithNoLargeBlockLeft(Work work, std::size_t smallest = 64 << 10) {
  rlimit unchanged{};
  if (getrlimit(RLIMIT_AS, &unchanged) != 0) return false;
  rlimit tight = unchanged;
  tight.rlim_cur = AddressSpaceInUse() + (64 << 20);
  if (setrlimit(RLIMIT_AS, &tight) != 0) return false;
  std::vector<void*> blocks = TakeAllAddressSpace(smallest);
  work();
  for (void* block : blocks) std::free(block);
  setrlimit(RLIMIT_AS, &unchanged);
  return !blocks.empty();
}

// Closes the modal box the work opens and keeps its text.
class BoxCloser {
 public:
  BoxCloser() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown_ << box->text();
      box->button(QMessageBox::Ok)->click();
    });
    poll_.start(20);
  }
  const QStringList& Shown() const { return shown_; }

 private:
  QTimer poll_;
  QStringList shown_;
};

}  // namespace

class MemoryReserveTest : public QObject {
  Q_OBJECT

 private slots:
  void theBoxSaysOutOfMemoryWhenNoneIsLeft() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's own allocator does not run out where the program's does");
#endif
    QVERIFY(StartWindows());
    Application->SetErrorPresenter(std::make_unique<MessageBoxPresenter>());
    QString shown;
    bool seen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen = true;
      shown = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    rlimit unchanged{};
    QVERIFY(getrlimit(RLIMIT_AS, &unchanged) == 0);
    const rlim_t inUse = AddressSpaceInUse();
    QVERIFY(inUse > 0);
    rlimit tight = unchanged;
    tight.rlim_cur = inUse + (64 << 20);
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
    std::vector<void*> blocks = TakeAllAddressSpace();
    Application->HandleEvent([] { throw std::bad_alloc(); });
    for (void* block : blocks) std::free(block);
    QVERIFY(setrlimit(RLIMIT_AS, &unchanged) == 0);
    poll.stop();
    QVERIFY(!blocks.empty());
    QVERIFY2(seen, "no box was shown");
    QCOMPARE(shown, QString("Out of memory."));
    EndWindows();
  }

  // The box loads its icon and makes its window as it opens, whatever the failure it shows.
  void anErrorBoxOpensWithNoLargeBlockLeft_data() {
    QTest::addColumn<bool>("conversion");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a conversion") << true << QString("'x' is not a valid integer value.");
    QTest::newRow("a division") << false << QString("Division by zero.");
  }
  void anErrorBoxOpensWithNoLargeBlockLeft() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's own allocator does not run out where the program's does");
#endif
    QFETCH(bool, conversion);
    QFETCH(QString, shown);
    QVERIFY(StartWindows());
    Application->SetErrorPresenter(std::make_unique<MessageBoxPresenter>());
    BoxCloser closer;
    QVERIFY(WithNoLargeBlockLeft([&] {
      Application->HandleEvent([&] {
        if (conversion) throw engine::EConvertError("'x' is not a valid integer value");
        throw engine::EDivByZero();
      });
    }));
    QCOMPARE(closer.Shown(), QStringList{shown});
    EndWindows();
  }

  // The line-count window opens, and is drawn, with no block left as large as the icon's
  // largest image: its window was made at the start.
  void theLineCountWindowOpensWithNoBlockLeftForTheIcon() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's own allocator does not run out where the program's does");
#endif
    QVERIFY(StartWindows());
    std::vector<ErrorBox>& boxes = RecordErrorBoxes();
    QTest::failOnWarning(QRegularExpression("out of memory|Painter not active"));
    bool exposed = false;
    QVERIFY(WithNoLargeBlockLeft(
        [&] {
          QTest::mouseClick(Form1->Button2, Qt::LeftButton);
          exposed = QTest::qWaitForWindowExposed(Form2);
          QTest::qWait(200);
        },
        256 << 10));
    QVERIFY(exposed);
    QVERIFY(Form2->isVisible());
    QVERIFY(boxes.empty());
    EndWindows();
  }
};

SERIESGEN_UI_TEST_MAIN(MemoryReserveTest)
#include "memory_reserve_test.moc"
