// Starts the real program, lets it run, and asks it to end as the desktop session does: it must
// be running until then and end with the exit code 0.
#include <QProcess>
#include <QTest>

class SmokeTest : public QObject {
  Q_OBJECT

 private slots:
  void startsRunsAndEndsWithZero_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no arguments") << QStringList();
    // The program takes no arguments: the toolkit's own options must not reach the toolkit.
    QTest::newRow("toolkit options") << QStringList{"-platform", "no-such-platform", "-reverse"};
  }

  void startsRunsAndEndsWithZero() {
    QFETCH(QStringList, arguments);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // On the platform this test runs on: offscreen, or the test X server.
    if (!environment.contains("QT_QPA_PLATFORM"))
      environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(SERIESGEN_EXECUTABLE, arguments);
    QVERIFY(program.waitForStarted());
    QVERIFY2(!program.waitForFinished(1500), qPrintable(program.readAllStandardError()));

    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
  }
};

QTEST_GUILESS_MAIN(SmokeTest)
#include "smoke_test.moc"
