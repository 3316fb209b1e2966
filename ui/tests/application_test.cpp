// The application shell: the title, the error box and its text, failures in handlers and at
// start-up, the show state, and the end of the run.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/failures.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/platform/application_title.h"
#include "ui/platform/startup_show_state.h"
#include "ui/tests/ui_test_support.h"

// Lets TShowState be a column of test data, which Qt Test stores by meta-type. It has to stand at
// global scope, before addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(TShowState)

namespace {

// The ways the toolkit calls a control's handler.
enum class Action { ClickButton, SpaceOnButton, EnterOnButton, PressCell, DoubleClickCell };

// Failures that are not the system's own.
constexpr int kLibraryOutOfRange = 0;
constexpr int kRuntimeError = 1;
// Matches neither test in RaiseForeignFailure and so falls through to its last throw.
constexpr int kNoException = 2;

// Does not return normally, whatever the number: at(3) on an empty vector throws
// std::out_of_range, 1 throws std::runtime_error, and the rest throw an int, which has no what()
// to report.
void RaiseForeignFailure(int failure) {
  if (failure == kLibraryOutOfRange) (void)std::vector<int>().at(3);
  if (failure == kRuntimeError) throw std::runtime_error("not one of ours");
  throw 42;
}

// What a foreign failure says of itself, as the library words it.
std::string ForeignFailureText(int failure) {
  // The wording of out_of_range differs between standard libraries, so the expected text is taken
  // from a real throw instead of being written down. A failure that is no std::exception gives an
  // empty string.
  try {
    RaiseForeignFailure(failure);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
  }
  return {};
}

}  // namespace

// Most tests let a handler throw inside Application->HandleEvent and then read the recorded error
// boxes. Those that need the real message box install MessageBoxPresenter in place of the
// recorder, and have to close the box from a callback, since HandleEvent does not come back while
// it is open.
class ApplicationTest : public QObject {
  Q_OBJECT

 private:
  // Not owned. Set again before each test and data row, so a pointer kept from an earlier one is
  // not relied on.
  std::vector<ErrorBox>* boxes_ = nullptr;

 private slots:
  void init() { boxes_ = &RecordErrorBoxes(); }
  // Takes the windows down after each row, which also discards handlers that a test has replaced
  // on them.
  void cleanup() { Application->DestroyForms(); }

  // Together the rows fix the rule: drop the folder, cut at the first dot, keep the first
  // character as it is and put the rest in lower case. So /opt/A.B.EXE gives A, and abc.exe keeps
  // its small a.
  void titleFromExecutable_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("upper case with extension") << "/opt/tools/ABC.EXE"
                                               << "Abc";
    QTest::newRow("two dots") << "/opt/A.B.EXE"
                              << "A";
    QTest::newRow("lower case stays") << "/opt/abc.exe"
                                      << "abc";
    QTest::newRow("no extension") << "/usr/bin/seriesgen"
                                  << "seriesgen";
    QTest::newRow("mixed case") << "/x/SeriesGen"
                                << "Seriesgen";
    // The folder has to come off before the dot is looked for; otherwise the dot in my.tools would
    // end the title.
    QTest::newRow("dots in the folder") << "/my.tools/Run.me.now"
                                        << "Run";
    QTest::newRow("no folder") << "TOOL"
                               << "Tool";
    QTest::newRow("CJK name") << "/x/數列ABC"
                              << "數列abc";
  }

  void titleFromExecutable() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFromPath(path), title);
  }

  void theRunsTitleComesFromItsExecutable() {
    QCOMPARE(Application->Title(),
             ApplicationTitleFromPath(QCoreApplication::applicationFilePath()));
    // The literal keeps the check from resting on ApplicationTitleFromPath alone. It is the name
    // of the test executable, so renaming that means changing it here.
    QCOMPARE(Application->Title(), QString("ui_application_tests"));
  }

  // A period is added when the last character's code is greater than that of the period, 0x2E.
  // Letters and digits lie above it; the blank (0x20), the exclamation mark (0x21), the
  // parenthesis (0x29), the comma (0x2C) and the minus (0x2D) lie below and end the text
  // unchanged.
  void errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Integer overflow"
                            << "Integer overflow.";
    QTest::newRow("digit") << "code 12"
                           << "code 12.";
    // What counts is the last character, here the e of value; the apostrophes inside the message
    // play no part.
    QTest::newRow("apostrophe") << "'12 ' is not a valid integer value"
                                << "'12 ' is not a valid integer value.";
    QTest::newRow("period") << "Done."
                            << "Done.";
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!";
    QTest::newRow("parenthesis") << "(see above)"
                                 << "(see above)";
    QTest::newRow("comma") << "first,"
                           << "first,";
    QTest::newRow("space") << "trailing "
                           << "trailing ";
    QTest::newRow("minus") << "value -"
                           << "value -";
    // The slash is 0x2F, one above the period, so it marks the exact boundary of the rule.
    QTest::newRow("slash is greater than period") << "a/"
                                                  << "a/.";
    QTest::newRow("CJK character") << "錯誤"
                                   << "錯誤.";
    // There is no last character to compare, and the text stays empty rather than becoming a lone
    // period.
    QTest::newRow("empty") << ""
                           << "";
  }

  void errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
  }

  // The second handler shows that the first one's exception stayed inside HandleEvent: had it come
  // out, the test would have ended there.
  void failureInAHandlerIsReportedAndTheRunGoesOn() {
    bool secondRan = false;
    Application->HandleEvent(
        [] { throw engine::EConvertError("'x' is not a valid integer value"); });
    Application->HandleEvent([&] { secondRan = true; });
    QVERIFY(secondRan);
    QCOMPARE(boxes_->size(), size_t(1));
    QCOMPARE(boxes_->front().caption, Application->Title());
    QCOMPARE(boxes_->front().text, QString("'x' is not a valid integer value."));
    QCOMPARE(boxes_->front().icon, QMessageBox::Critical);
    QCOMPARE(boxes_->front().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  // The standard library's bad_alloc and the engine's own EOutOfMemory must look the same to the
  // user, hence one box for each with the same text.
  void runningOutOfMemoryIsReported() {
    Application->HandleEvent([] { throw std::bad_alloc(); });
    Application->HandleEvent([] { throw engine::EOutOfMemory(); });
    QCOMPARE(boxes_->size(), size_t(2));
    QCOMPARE(boxes_->at(0).text, QString("Out of memory."));
    QCOMPARE(boxes_->at(1).text, QString("Out of memory."));
  }

  // The box says nothing of a foreign failure, so its text has to be found on standard error. A
  // thrown int carries no text, and a fixed sentence is expected in its place.
  void aForeignFailureShowsAnEmptyBoxAndItsTextOnStandardError_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("written");
    const std::string outOfRange = ForeignFailureText(kLibraryOutOfRange);
    QTest::newRow("a library's out_of_range") << kLibraryOutOfRange << outOfRange.c_str();
    QTest::newRow("runtime_error") << kRuntimeError << "not one of ours";
    QTest::newRow("no std::exception") << kNoException << "a failure that is no std::exception";
  }

  void aForeignFailureShowsAnEmptyBoxAndItsTextOnStandardError() {
    QFETCH(int, failure);
    QFETCH(QString, written);
    // Has to be in place before the handler runs, or the line would be written past it.
    const StandardErrorCapture standardError;
    Application->HandleEvent([failure] { RaiseForeignFailure(failure); });
    QCOMPARE(boxes_->size(), size_t(1));
    QCOMPARE(boxes_->front().text, QString());
    // The line starts with the program's title and a colon; contains leaves room for other output
    // around it.
    QVERIFY2(standardError.Text().contains(Application->Title() + ": " + written),
             qPrintable(standardError.Text()));
  }

  void theSystemsOwnFailuresAreNotWrittenOut_data() {
    QTest::addColumn<int>("failure");
    QTest::newRow("EConvertError") << 0;
    QTest::newRow("EDivByZero") << 1;
    QTest::newRow("bad_alloc, which stands for EOutOfMemory") << 2;
  }

  // The opposite of a foreign failure: the box has a text and standard error stays empty.
  // bad_alloc belongs here although it is a library type, because it is shown as EOutOfMemory.
  void theSystemsOwnFailuresAreNotWrittenOut() {
    QFETCH(int, failure);
    const StandardErrorCapture standardError;
    Application->HandleEvent([failure] {
      if (failure == 0) throw engine::EConvertError("'x' is not a valid integer value");
      if (failure == 1) throw engine::EDivByZero();
      throw std::bad_alloc();
    });
    QCOMPARE(boxes_->size(), size_t(1));
    QVERIFY(!boxes_->front().text.isEmpty());
    QCOMPARE(standardError.Text(), QString());
  }

  void aFailingHandlerIsReportedWithoutReachingTheToolkit_data() {
    QTest::addColumn<int>("action");
    // How many boxes the action must bring. A double click holds two presses and the handler fails
    // at each, so it expects 2.
    QTest::addColumn<int>("presses");
    QTest::newRow("mouse click on a button") << int(Action::ClickButton) << 1;
    QTest::newRow("Space on a button") << int(Action::SpaceOnButton) << 1;
    QTest::newRow("Enter on a button") << int(Action::EnterOnButton) << 1;
    QTest::newRow("mouse press in a cell") << int(Action::PressCell) << 1;
    QTest::newRow("double click in a cell") << int(Action::DoubleClickCell) << 2;
  }

  void aFailingHandlerIsReportedWithoutReachingTheToolkit() {
    QFETCH(int, action);
    QFETCH(int, presses);
    QVERIFY(StartWindows());
    // Taken again once the windows are up; the counts below are read from this list.
    boxes_ = &RecordErrorBoxes();
    const auto fail = [] { throw engine::EConvertError("'x' is not a valid integer value"); };
    // Replaces the button's own handler, so what is tested is the route from the toolkit's event
    // to the report, not what Button5 normally does.
    Form1->Button5->OnClick = [fail](QObject*) { fail(); };
    Form1->Edit5->OnMouseDown = [fail](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
      fail();
    };
    // The double click is sent to the native window, so the cell's centre is needed in the form's
    // coordinates and not the cell's own.
    const QPoint cell = Form1->Edit5->mapTo(Form1, Form1->Edit5->rect().center());
    Form1->activateWindow();
    switch (Action(action)) {
      case Action::ClickButton:
        QTest::mouseClick(Form1->Button5, Qt::LeftButton);
        break;
      case Action::SpaceOnButton:
        Form1->Button5->setFocus();
        QTest::keyClick(Form1->Button5, Qt::Key_Space);
        break;
      case Action::EnterOnButton:
        Form1->Button5->setFocus();
        QTest::keyClick(Form1->Button5, Qt::Key_Return);
        break;
      case Action::PressCell:
        QTest::mousePress(Form1->Edit5, Qt::LeftButton);
        QTest::mouseRelease(Form1->Edit5, Qt::LeftButton);
        break;
      case Action::DoubleClickCell:
        QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(Form1->windowHandle(), Qt::LeftButton, {}, cell);
        break;
    }
    QCOMPARE(Application->Faults(), 0);
    // An exact count, so a failure reported twice for one press would be noticed as well as one
    // that was lost.
    QCOMPARE(boxes_->size(), size_t(presses));
    QCOMPARE(boxes_->back().text, QString("'x' is not a valid integer value."));
    // The run goes on: the next event is handled as usual.
    Form1->Edit1->setText("kept");
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    // Button1 memorizes the cells, so finding the text of Edit1 under number 1 shows that an
    // ordinary handler still works after the failure.
    QCOMPARE(MainTemplateRow.MemorizedText(1), "kept");
    QCOMPARE(boxes_->size(), size_t(presses));
  }

  // Run is not called, so Execute comes back once both forms exist. The first form created becomes
  // the main one, and creating a form does not show it.
  void startUpCreatesTheWindowsInOrder() {
    QCOMPARE(Application->Execute([] {
      Application->CreateForm(Form1);
      Application->CreateForm(Form2);
    }),
             0);
    QCOMPARE(Application->MainForm(), static_cast<QWidget*>(Form1));
    QVERIFY(Form1->isHidden());
    QVERIFY(Form2->isHidden());
    QVERIFY(boxes_->empty());
  }

  // The second of three forms throws. Execute must skip the rest of the start-up, show one box and
  // still return 0, so callers cannot tell this failure from the exit code.
  void aFailureAtStartUpIsShownOnceAndEndsTheRun() {
    // A window whose construction fails, between the two of the start-up.
    class UncreatableForm : public TForm {
     public:
      // The base class is already built when the body throws, so the unwinding also has to take
      // down a complete TForm.
      UncreatableForm()
          : TForm({.caption = "Form3", .position = {}, .clientSize = {10, 10}, .color = {}}) {
        throw engine::Exception("The line-count window could not be created");
      }
    };
    UncreatableForm* uncreatable = nullptr;
    bool ran = false;
    // If the failure were swallowed, Run would start the event loop and wait; the guard then ends
    // it, and Fired() tells that this happened.
    const LoopGuard guard;
    const int exitCode = Application->Execute([&] {
      Application->CreateForm(Form1);
      Application->CreateForm(uncreatable);
      Application->CreateForm(Form2);
      Application->Run();
      ran = true;
    });
    QCOMPARE(exitCode, 0);
    QVERIFY(!ran);
    QVERIFY(!guard.Fired());
    // The constructor never finished, so the caller's pointer must not have been set. Form2 is
    // null because the start-up stopped before its turn.
    QVERIFY(uncreatable == nullptr);
    QVERIFY(Form2 == nullptr);
    QVERIFY(Form1->isHidden());
    QCOMPARE(boxes_->size(), size_t(1));
    QCOMPARE(boxes_->front().text, QString("The line-count window could not be created."));
  }

  void closingTheMainWindowEndsTheRunWhileTheCountWindowIsShown_data() {
    QTest::addColumn<bool>("byButton");
    QTest::newRow("結束程式") << true;
    QTest::newRow("close request") << false;
  }

  // An open count window must not keep the run alive: closing the main window is enough, whether
  // by its own button or by a close request.
  void closingTheMainWindowEndsTheRunWhileTheCountWindowIsShown() {
    QFETCH(bool, byButton);
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    bool countWindowWasShown = false;
    // Queued before Run but carried out only once the loop turns, so the clicks happen in a
    // running program. The captured locals outlive it, as Run returns within this function.
    QTimer::singleShot(0, [&] {
      QTest::mouseClick(Form1->Button2, Qt::LeftButton);
      countWindowWasShown = Form2->isVisible();
      if (byButton) {
        QTest::mouseClick(Form1->Button6, Qt::LeftButton);
      } else {
        Form1->close();
      }
    });
    // Should the run not end, the test fails instead of hanging.
    const LoopGuard guard;
    Application->Run();
    // Without this the test would also pass if Button2 had opened nothing, and would then prove
    // nothing about the second window.
    QVERIFY(countWindowWasShown);
    QVERIFY(!guard.Fired());
    QVERIFY(boxes_->empty());
  }

  void startUpShowState_data() {
    QTest::addColumn<TShowState>("state");
    QTest::addColumn<Qt::WindowStates>("windowState");
    QTest::newRow("default") << TShowState::Default << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("maximised") << TShowState::Maximized << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("minimised") << TShowState::MinimizedNoActivate
                               << Qt::WindowStates(Qt::WindowMinimized);
  }

  void startUpShowState() {
    QFETCH(TShowState, state);
    QFETCH(Qt::WindowStates, windowState);
    Application->CreateForm(Form1);
    ShowInStartupState(Form1, state);
    QCOMPARE(Form1->windowState(), windowState);
    // A minimised window may count as not visible, so visibility is demanded of the other two
    // states only.
    QVERIFY(Form1->isVisible() || state == TShowState::MinimizedNoActivate);
  }

  // Checks three things in turn: the box's contents, that it blocks the main window while open,
  // and that the window gets its activation and its focused field back afterwards.
  void theRealBoxIsModalAndGivesTheWindowBack() {
    Application->SetErrorPresenter(std::make_unique<MessageBoxPresenter>());
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->activateWindow();
    // A particular field is given the focus here so that its return can be checked after the box
    // has closed.
    Form1->Edit21->setFocus();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
    Form1->Edit1->setText("typed");
    // Clicks go through the window, where the toolkit applies modality, as for a real user.
    const QPoint memorizeButton = Form1->Button1->mapTo(Form1, Form1->Button1->rect().center());

    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
    bool blocked = false;
    // The callback runs while the box is open and HandleEvent is still waiting. It has to press OK
    // itself, or the call further down would not return.
    const ModalWindowCloser closer([&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      if (!box) return;
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      modality = box->windowModality();
      // A click on the main window while the box is open does nothing.
      QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, memorizeButton);
      // True when the click stored nothing: Edit1 already holds typed, so a click that got through
      // would have filled cell 1.
      blocked = MainTemplateRow.MemorizedText(1).empty();
      box->button(QMessageBox::Ok)->click();
    });
    // The row is a global that other tests write to. A text left in cell 1 would make the blocked
    // check fail although the box did block.
    MainTemplateRow = engine::TemplateRow();
    Application->HandleEvent([] { throw engine::EDivByZero(); });

    QVERIFY(closer.Came());
    QCOMPARE(caption, Application->Title());
    QCOMPARE(text, QString("Division by zero."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(modality, Qt::ApplicationModal);
    QVERIFY(blocked);
    // Activation comes back from the window system some time after the box closes, so this and the
    // focus are waited for instead of read once.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
    QTRY_VERIFY(Form1->Edit21->hasFocus());
    // Once the box is closed the window responds again.
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, memorizeButton);
    // The same click at the same point now memorizes the text. This also shows that the earlier
    // click was aimed properly and failed only because of the box.
    QCOMPARE(MainTemplateRow.MemorizedText(1), "typed");
  }

  void aLongMessageIsShownWholeInABoxThatFitsTheScreen() {
    Application->SetErrorPresenter(std::make_unique<MessageBoxPresenter>());
    // 1 << 20 is 1048576 letters without a blank, so there is no place where a word break could
    // help.
    const std::string megabyte(1 << 20, 'z');
    QString shown;
    QSize boxSize;
    const ModalWindowCloser closer([&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      if (!box) return;
      // At this length the text is looked for in a QPlainTextEdit; the test of shorter messages
      // finds a QTextEdit under the same object name. If there is none, shown stays empty and the
      // comparison fails.
      if (auto* view = box->findChild<QPlainTextEdit*>("errorText")) shown = view->toPlainText();
      boxSize = box->size();
      box->button(QMessageBox::Ok)->click();
    });
    Application->HandleEvent([&] { throw engine::EConvertError(megabyte); });
    QVERIFY(closer.Came());
    QCOMPARE(shown, QString::fromStdString(megabyte) + ".");
    QVERIFY(boxSize.height() <= QApplication::primaryScreen()->availableGeometry().height());
    QVERIFY(boxSize.width() <= QApplication::primaryScreen()->availableGeometry().width());
  }

  void theBoxShowsEveryCharacterOfEveryMessage_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("scrolls");
    // Ten digits 15 times over make the 150 of the row's name.
    const QString digits = QString("1234567890").repeated(15);
    QTest::newRow("short") << "Division by zero" << false;
    QTest::newRow("150-digit count") << "'" + digits + "' is not a valid integer value" << false;
    QTest::newRow("1000 characters without a blank") << QString(1000, QLatin1Char('w')) << false;
    // 1023 letters, to which the box adds the period, make 1024 characters.
    QTest::newRow("1024 characters with the period") << QString(1023, QLatin1Char('x')) << false;
    QTest::newRow("words and a long one") << "a few words then " + digits + " and more" << false;
    QTest::newRow("CJK without a blank") << QString(400, QChar(0x6578)) << false;
    // 500 breaks and a last word make 501 lines, the one row that is expected to need the scroll
    // bar.
    QTest::newRow("500 line breaks") << QString(500, QLatin1Char('\n')) + "end" << true;
  }

  // Wrapped where a word does not fit, never cut; scrolled only where the screen cannot hold the
  // text; the box and its OK button on the screen.
  void theBoxShowsEveryCharacterOfEveryMessage() {
    QFETCH(QString, message);
    QFETCH(bool, scrolls);
    Application->SetErrorPresenter(std::make_unique<MessageBoxPresenter>());
    QString shown;
    bool visible = false;
    qreal widestLine = 0;
    // The range starts at -1, a value no scroll bar maximum of a fitting text has, so a view that
    // was not found cannot pass as one that does not scroll.
    int viewWidth = 0, scrollRange = -1;
    QRect boxFrame, okButton;
    int sightings = 0;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    // Runs inside the box's own event loop while HandleEvent waits below. Ticks that come before
    // the box exists find no modal widget and do nothing.
    connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      // Inspected once the box has been shown and laid out, at the second look.
      if (box->isVisible() && ++sightings == 2) {
        if (auto* view = box->findChild<QTextEdit*>("errorText")) {
          shown = view->toPlainText();
          visible = view->isVisible();
          // The width the laid-out text needs. If it is larger than the viewport, part of a line
          // would be cut off, which is what the later comparison rules out.
          widestLine = view->document()->idealWidth();
          viewWidth = view->viewport()->width();
          scrollRange = view->verticalScrollBar()->maximum();
        }
        boxFrame = box->frameGeometry();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        // In screen coordinates, to be compared with the screen's area. A hidden button leaves the
        // rectangle empty, and the isEmpty check then fails.
        if (ok->isVisible()) okButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
      }
      // The ten-second limit closes a box that never became visible, so the test fails on its
      // values instead of hanging.
      if (sightings >= 2 || waited.elapsed() > 10000) box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    Application->HandleEvent([&] { throw engine::EConvertError(message.toStdString()); });
    poll.stop();

    QCOMPARE(shown, ErrorBoxText(message));
    QVERIFY(visible);
    QVERIFY2(widestLine <= viewWidth,
             qPrintable(QString("%1 > %2").arg(widestLine).arg(viewWidth)));
    // A maximum of 0 means that the whole text fits the view at once.
    if (scrolls) {
      QVERIFY(scrollRange > 0);
    } else {
      QCOMPARE(scrollRange, 0);
    }
    // The available area leaves out panels and docks, and the box's frame geometry includes its
    // title bar, so the box has to fit with its decorations.
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(boxFrame), qPrintable(QString("%1,%2 %3x%4")
                                                       .arg(boxFrame.x())
                                                       .arg(boxFrame.y())
                                                       .arg(boxFrame.width())
                                                       .arg(boxFrame.height())));
    QVERIFY(!okButton.isEmpty());
    QVERIFY(screen.contains(okButton));
  }

  void theBoxShowsMarkupAsPlainText() {
    Application->SetErrorPresenter(std::make_unique<MessageBoxPresenter>());
    // Starts at a value the test does not accept, so a callback that never reads the box cannot
    // make it pass.
    Qt::TextFormat format = Qt::RichText;
    const ModalWindowCloser closer([&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      if (!box) return;
      format = box->textFormat();
      box->button(QMessageBox::Ok)->click();
    });
    // The message repeats what the user typed, tags included. Read as rich text it would show a
    // bold 1 and lose the typed characters.
    Application->HandleEvent(
        [] { throw engine::EConvertError("'<b>1</b>' is not a valid integer value"); });
    QVERIFY(closer.Came());
    QCOMPARE(format, Qt::PlainText);
  }
};

SERIESGEN_UI_TEST_MAIN(ApplicationTest)
#include "application_test.moc"
