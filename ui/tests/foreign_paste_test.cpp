// A paste into the output list from another program on the X server (clipboard_owner, plain
// xcb): the owner's text as it was offered, its line breaks made the list's, in one piece or in
// many; and a text too large for the memory left says "Out of memory." and leaves the list as it
// was. A program of its own, since it lowers the process's address-space limit.
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <string>

#include "ui/tests/ui_test_support.h"

namespace {

// The process's address space now, in kilobytes.
rlim_t AddressSpaceInUseKilobytes() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').front().toULongLong();
  }
  return 0;
}

// Starts the other program with `arguments`; false when it did not take the clipboard.
bool StartOwner(QProcess& owner, const QStringList& arguments) {
  owner.start(QStringLiteral(CLIPBOARD_OWNER), arguments);
  if (!owner.waitForStarted(5000)) return false;
  while (!owner.canReadLine()) {
    if (!owner.waitForReadyRead(10000)) return false;
  }
  return owner.readLine().trimmed() == "owned";
}

void EndOwner(QProcess& owner) {
  owner.kill();
  owner.waitForFinished(5000);
}

// The list's text set to "before after", the caret between the two words.
void ShowBeforeAfter() {
  Form1->Memo1->ReplaceRange(0, Form1->Memo1->Store().Size(), "before after");
  Form1->Memo1->SetSelection(7, 7);
  Form1->Memo1->setFocus();
}

// A text of many lines broken by CR LF, of about `bytes` bytes, and what the list makes of it.
std::pair<QByteArray, QByteArray> ManyLines(int bytes) {
  QByteArray offered;
  QByteArray stored;
  for (int line = 0; offered.size() < bytes; ++line) {
    const QByteArray text = "line " + QByteArray::number(line) + " \xc3\xa4\xe6\x97\xa5";
    offered += text + "\r\n";
    stored += text + "\n";
  }
  return {offered, stored};
}

}  // namespace

class ForeignPasteTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(StartWindows()); }
  void cleanupTestCase() { EndWindows(); }

  // 1 GB from another program, under limits where the toolkit's own transfer said nothing; first,
  // while the process holds what the program holds once its windows are shown.
  void aTextBeyondTheMemoryLeftSaysOutOfMemory_data() {
    QTest::addColumn<rlim_t>("limitKilobytes");
    QTest::addColumn<bool>("sized");
    QTest::newRow("150000 KB, size announced") << rlim_t{150000} << true;
    QTest::newRow("150000 KB, no size") << rlim_t{150000} << false;
    QTest::newRow("400000 KB, size announced") << rlim_t{400000} << true;
    QTest::newRow("400000 KB, no size") << rlim_t{400000} << false;
  }
  void aTextBeyondTheMemoryLeftSaysOutOfMemory() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's own allocator does not run out where the program's does");
#endif
    QFETCH(rlim_t, limitKilobytes);
    QFETCH(bool, sized);
    std::vector<ErrorBox>& boxes = RecordErrorBoxes();
    QProcess owner;
    QStringList arguments{QStringLiteral("--repeat"), QString::number(1 << 30)};
    if (!sized) arguments << QStringLiteral("--unsized");
    QVERIFY(StartOwner(owner, arguments));
    ShowBeforeAfter();
    rlimit unchanged{};
    QVERIFY(getrlimit(RLIMIT_AS, &unchanged) == 0);
    // The limit leaves at least 20 MB above what is in use, so that the paste begins (fonts and
    // libraries take more on some machines than on others), and far less than the text needs.
    const rlim_t inUse = AddressSpaceInUseKilobytes();
    QVERIFY(inUse > 0);
    const rlim_t limit = std::max<rlim_t>(limitKilobytes, inUse + 20000);
    QVERIFY2(limit + 500000 < rlim_t{1} << 20, qPrintable(QString("%1 KB in use").arg(inUse)));
    rlimit tight = unchanged;
    tight.rlim_cur = limit * 1024;
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
    QTest::keyClick(Form1->Memo1, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(setrlimit(RLIMIT_AS, &unchanged) == 0);
    EndOwner(owner);
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes.front().text, QString("Out of memory."));
    QCOMPARE(Form1->Memo1->toPlainText(), QString("before after"));
    // The run goes on: the list still takes the user's keys.
    QTest::keyClicks(Form1->Memo1, "x");
    QCOMPARE(Form1->Memo1->toPlainText(), QString("before xafter"));
  }

  void thePasteIsTheOwnersText_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<QByteArray>("stored");
    const QStringList all;
    QTest::newRow("line feeds") << all << QByteArray("one\ntwo\n\nthree")
                                << QByteArray("one\ntwo\n\nthree");
    QTest::newRow("CR LF") << all << QByteArray("one\r\ntwo\r\n") << QByteArray("one\ntwo\n");
    QTest::newRow("CR alone") << all << QByteArray("a\rb\r\rc") << QByteArray("a\nb\n\nc");
    QTest::newRow("multi-byte") << all
                                << QByteArray(
                                       "Gr\xc3\xbc\xc3\x9f"
                                       "e \xe6\x97\xa5 \xf0\x9f\x98\x80")
                                << QByteArray(
                                       "Gr\xc3\xbc\xc3\x9f"
                                       "e \xe6\x97\xa5 \xf0\x9f\x98\x80");
    QTest::newRow("faulty UTF-8") << all
                                  << QByteArray(
                                         "a\xff"
                                         "b\r\n")
                                  << QByteArray(
                                         "a\xef\xbf\xbd"
                                         "b\n");
    QTest::newRow("Latin-1 by STRING")
        << QStringList{"--string-only"} << QByteArray("caf\xe9 \xa0x\r\ny")
        << QByteArray("caf\xc3\xa9 \xc2\xa0x\ny");
    QTest::newRow("refused") << QStringList{"--refuse"} << QByteArray("text") << QByteArray();
    const auto [offered, stored] = ManyLines(20 << 20);
    QTest::newRow("20 MB in pieces") << all << offered << stored;
  }
  void thePasteIsTheOwnersText() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, offered);
    QFETCH(QByteArray, stored);
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(offered), offered.size());
    file.close();
    std::vector<ErrorBox>& boxes = RecordErrorBoxes();
    QProcess owner;
    QVERIFY(StartOwner(owner, options + QStringList{file.fileName()}));
    ShowBeforeAfter();
    QTest::keyClick(Form1->Memo1, Qt::Key_V, Qt::ControlModifier);
    EndOwner(owner);
    QVERIFY(boxes.empty());
    const QString shown = Form1->Memo1->toPlainText();
    QCOMPARE(shown.size(), QString::fromUtf8("before " + stored + "after").size());
    QVERIFY(shown == QString::fromUtf8("before " + stored + "after"));
    QCOMPARE(Form1->Memo1->CaretOffset(), std::uint64_t(7 + stored.size()));
  }
};

SERIESGEN_UI_TEST_MAIN(ForeignPasteTest)
#include "foreign_paste_test.moc"
