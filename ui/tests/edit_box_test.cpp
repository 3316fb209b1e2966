// The single-line edit boxes: text put in with line breaks, by every way text comes in, keeps
// what comes before the first break, and the series made from it has one line per count.
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <vector>

#include <sys/resource.h>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"

namespace {

// Puts `text` into `edit`, which holds "abcd" with "bc" selected, or the caret after "a" when
// `select` is false, as one way of input does.
using Input = std::function<void(QLineEdit* edit, const QString& text)>;

void Paste(QLineEdit* edit, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// Dropped from another program right of the text: it goes in at the end.
void Drop(QLineEdit* edit, const QString& text) {
  QMimeData data;
  data.setText(text);
  const QPointF at(edit->width() - 3, edit->height() / 2);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &drop);
}

void InputMethodCommit(QLineEdit* edit, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(edit, &commit);
}

// A screen reader's insert at the caret, its replacement of the selection, and its setting of
// the whole value.
void AssistiveInsert(QLineEdit* edit, const QString& text) {
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(edit);
  box->editableTextInterface()->insertText(edit->cursorPosition(), text);
}

void AssistiveReplace(QLineEdit* edit, const QString& text) {
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(edit);
  box->editableTextInterface()->replaceText(edit->selectionStart(), edit->selectionEnd(), text);
}

void AssistiveSetValue(QLineEdit* edit, const QString& text) {
  QAccessible::queryAccessibleInterface(edit)->setText(QAccessible::Value, text);
}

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

}  // namespace

Q_DECLARE_METATYPE(Input)

class EditBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(StartWindows()); }
  void cleanup() { EndWindows(); }

  void textWithLineBreaksKeepsItsFirstLine_data() {
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("lineBreak");
    QTest::addColumn<QString>("expected");
    const struct {
      const char* name;
      Input input;
      bool select;
      const char* expected;
    } ways[] = {
        {"paste at the caret", Paste, false, "axbcd"},
        {"paste over a selection", Paste, true, "axd"},
        {"drop", Drop, false, "abcdx"},
        {"input method", InputMethodCommit, false, "axbcd"},
        {"assistive insert", AssistiveInsert, false, "axbcd"},
        {"assistive replace", AssistiveReplace, true, "axd"},
        {"assistive value", AssistiveSetValue, false, "x"},
    };
    const struct {
      const char* name;
      QString text;
    } breaks[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};
    for (const auto& way : ways) {
      for (const auto& lineBreak : breaks) {
        QTest::addRow("%s, %s", way.name, lineBreak.name)
            << way.input << way.select << lineBreak.text << QString(way.expected);
      }
    }
  }

  void textWithLineBreaksKeepsItsFirstLine() {
    QFETCH(Input, input);
    QFETCH(bool, select);
    QFETCH(QString, lineBreak);
    QFETCH(QString, expected);
    // A cell, a field of the main window and the count field.
    const QList<QLineEdit*> edits{Form1->Edit1, Form1->Edit20, Form2->Edit1};
    for (QLineEdit* edit : edits) {
      edit->window()->show();
      edit->window()->activateWindow();
      edit->setFocus();
      edit->setText("abcd");
      if (select) {
        edit->setSelection(1, 2);
      } else {
        edit->setCursorPosition(1);
      }
      input(edit, "x" + lineBreak + "y" + lineBreak + "z");
      QCOMPARE(edit->text(), expected);
      // The caret stands after what went in.
      QCOMPARE(edit->cursorPosition(), int(expected.indexOf('x')) + 1);
    }
  }

  // A text that starts with a break puts nothing in, and leaves the rest as it was.
  void aLeadingBreakPutsNothingIn() {
    Form1->Edit1->setFocus();
    Form1->Edit1->setText("ab");
    Form1->Edit1->setCursorPosition(1);
    Paste(Form1->Edit1, "\r\nxyz");
    QCOMPARE(Form1->Edit1->text(), QString("ab"));
  }

  void aPasteThatDoesNotFitKeepsTheText_data() {
    QTest::addColumn<bool>("fromTheMenu");
    QTest::newRow("Ctrl+V") << false;
    QTest::newRow("the edit menu's Paste") << true;
  }

  // A paste larger than the memory the process may still take: the cell keeps its text and the
  // error box says "Out of memory.".
  void aPasteThatDoesNotFitKeepsTheText() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's own allocator does not run out where the program's does");
#endif
    QFETCH(bool, fromTheMenu);
    std::vector<ErrorBox>& boxes = RecordErrorBoxes();
    TEdit* cell = Form1->Edit1;
    cell->setFocus();
    cell->setText("kept");
    cell->setCursorPosition(2);
    {
      // 256 Mi characters; putting them in takes as much again, and more than the limit leaves.
      QString huge(1 << 28, QLatin1Char('x'));
      QGuiApplication::clipboard()->setText(huge);
    }
    QAction* menuPaste = nullptr;
    if (fromTheMenu) {
      QContextMenuEvent request(QContextMenuEvent::Keyboard, cell->rect().center(),
                                cell->mapToGlobal(cell->rect().center()));
      QCoreApplication::sendEvent(cell, &request);
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu);
      for (QAction* action : menu->actions()) {
        if (IsPasteAction(*action)) menuPaste = action;
      }
      QVERIFY(menuPaste);
    }
    rlimit unchanged{};
    QVERIFY(getrlimit(RLIMIT_AS, &unchanged) == 0);
    rlimit tight = unchanged;
    tight.rlim_cur = AddressSpaceInUse() + (256 << 20);
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
    if (menuPaste) {
      menuPaste->trigger();
    } else {
      QTest::keyClick(cell, Qt::Key_V, Qt::ControlModifier);
    }
    QVERIFY(setrlimit(RLIMIT_AS, &unchanged) == 0);
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    QGuiApplication::clipboard()->clear();
    QCOMPARE(cell->text(), QString("kept"));
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes.front().text, QString("Out of memory."));
  }

  // The first cell pasted into with breaks gives a series of as many lines as the count.
  void aPastedCellMakesOneLinePerCount() {
    Paste(Form1->Edit1, "x\ny\r\nz");
    QTest::keyClicks(Form1->Edit2, "5");
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QTest::mouseClick(Form1->Edit2, Qt::LeftButton);
    Form1->Edit20->setText("+");
    Form1->Edit21->setText("1");
    Form2->Edit1->setText("3");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    // Three lines, and the empty line after the last one's break.
    QCOMPARE(Form1->Memo1->Store().LineCount(), std::uint64_t{4});
    QCOMPARE(Form1->Memo1->Store().Line(0), std::string("x6"));
    QCOMPARE(Form1->Memo1->Store().Line(2), std::string("x8"));
  }
};

SERIESGEN_UI_TEST_MAIN(EditBoxTest)
#include "edit_box_test.moc"
