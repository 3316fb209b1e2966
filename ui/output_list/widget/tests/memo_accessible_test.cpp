// The output list as assistive technology reads it: role and state, text, characters, words and
// lines at offsets, caret and selection, edits as the user's own, the events that announce
// changes, and the text of a run of 2147483647 lines read without making it.
#include <QAccessible>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/output_list/widget/memo_accessible.h"
#include "ui/tests/ui_test_support.h"

namespace {

// Looks the interface up anew on each call instead of keeping a pointer, because an interface can
// be deleted while the memo lives on, as aNewInterfaceAnnouncesOnce does. A pointer kept across
// such a deletion would dangle.
QAccessibleInterface* Accessible() {
  return QAccessible::queryAccessibleInterface(Form1->Memo1);
}

// Passes on a null interface as null, so that a test can check the result with QVERIFY before
// using it.
QAccessibleTextInterface* Text() {
  QAccessibleInterface* accessible = Accessible();
  return accessible ? accessible->textInterface() : nullptr;
}

// Replaces the whole text through the memo's own ReplaceRange, whose range is in bytes of UTF-8,
// while the accessible interface counts UTF-16 units. The undo test relies on this replacement and
// the edit after it being separate steps.
void SetMemoText(const QString& text) {
  Form1->Memo1->ReplaceRange(0, Form1->Memo1->Store().Size(), text.toStdString());
}

// The byte offset in the memo's UTF-8 text of UTF-16 position `position` of `text`.
std::uint64_t ByteOffset(const QString& text, int position) {
  // Cuts first and encodes after, so the size of the encoded prefix is the byte offset. In "輸出
  // 記憶\n設定" position 7 follows two words of 6 bytes, a blank, a break and one more character of 3
  // bytes: 6 + 1 + 6 + 1 + 3 = 17. The position must not fall between the halves of a surrogate
  // pair, since half a pair has no UTF-8 form of its own.
  return static_cast<std::uint64_t>(text.left(position).toUtf8().size());
}

// Where the line holding UTF-16 position `offset` of `text` begins.
int LineStartBefore(const QString& text, int offset) {
  // lastIndexOf reads a negative start as counted from the end.
  return offset <= 0 ? 0 : static_cast<int>(text.lastIndexOf('\n', offset - 1)) + 1;
}

// An assistive technology's edit: [start, end) replaced by `inserted`.
void EditAsAssistiveTechnology(QAccessibleEditableTextInterface* editable, int start, int end,
                               const QString& inserted) {
  // The empty range is tested first, so anything put in at a single position goes through
  // insertText; a range with nothing to insert is a deletion, and the rest are replacements. The
  // memo and the plain editor are both edited through this function, so both receive the same call
  // for the same row.
  if (start == end) {
    editable->insertText(start, inserted);
  } else if (inserted.isEmpty()) {
    editable->deleteText(start, end);
  } else {
    editable->replaceText(start, end, inserted);
  }
}

// Positions here are UTF-16 units of the text after the edit, as QTextCursor counts them. To
// compare them with the memo's offsets they go through ByteOffset with this same `text`, not with
// the text before the edit.
struct Selected {
  QString text;
  int anchor;
  int caret;
};

// What the toolkit's plain editor holds after the same edit, its anchor and caret set before.
Selected PlainEditorAfter(const QString& before, int anchor, int caret, int start, int end,
                          const QString& inserted) {
  QPlainTextEdit plain;
  plain.setPlainText(before);
  QTextCursor cursor = plain.textCursor();
  // The first setPosition moves both ends, and the second, with KeepAnchor, moves the caret alone.
  // In the other order the selection would be lost. An anchor of 12 with a caret of 3 gives a
  // backward selection.
  cursor.setPosition(anchor);
  cursor.setPosition(caret, QTextCursor::KeepAnchor);
  // textCursor() hands out a copy, so the selection takes effect in the editor only when the
  // cursor is set back.
  plain.setTextCursor(cursor);
  EditAsAssistiveTechnology(QAccessible::queryAccessibleInterface(&plain)->editableTextInterface(),
                            start, end, inserted);
  // Asks the editor for a fresh cursor, because `cursor` is not the one the editor now holds. All
  // three values are copied out before `plain` is destroyed.
  return {plain.toPlainText(), plain.textCursor().anchor(), plain.textCursor().position()};
}

// One announced event reduced to plain values. A position or length of -1 means that the event
// type carries none, so it cannot be mistaken for offset 0 or an empty change.
struct Recorded {
  QAccessible::Event type;
  int position;
  QString text;
  int length;  // of the whole change
};
// Leads RecordEvent to the vector of the running test. The vector is a local of that test, so
// cleanup() sets this back to null before anything else is torn down; while it is null, events are
// dropped.
std::vector<Recorded>* recorded = nullptr;

// Copies what the tests compare instead of keeping the event pointer, so the records do not depend
// on how long the event lives. The casts are unchecked: they hold only as long as the sink
// receives insertions and removals as the memo's own event classes, which carry Length().
void RecordEvent(QAccessibleEvent* event) {
  if (!recorded) return;
  Recorded entry{event->type(), -1, {}, -1};
  // The memo announces its changes with events of its own, which know the whole length.
  if (event->type() == QAccessible::TextInserted) {
    auto* insertion = static_cast<MemoTextInsertEvent*>(event);
    entry.position = insertion->changePosition();
    entry.text = insertion->textInserted();
    entry.length = insertion->Length();
  } else if (event->type() == QAccessible::TextRemoved) {
    auto* removal = static_cast<MemoTextRemoveEvent*>(event);
    entry.position = removal->changePosition();
    entry.text = removal->textRemoved();
    entry.length = removal->Length();
  } else if (event->type() == QAccessible::TextCaretMoved) {
    entry.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
  }
  recorded->push_back(entry);
}

// The selection events the memo sends, by the object they come from.
std::vector<const QObject*>* selectionEvents = nullptr;

// Keeps the sender of the event and not its contents, as the test that uses it only counts how
// many selection events came from a given widget. Events of other types are passed over.
void RecordSelectionEvent(QAccessibleEvent* event) {
  if (selectionEvents && event->type() == QAccessible::TextSelectionChanged) {
    selectionEvents->push_back(event->object());
  }
}

// Searches from the back, because one edit can be followed by several events and the tests want
// the state announced last. The result points into `events`: it is good only until the vector is
// cleared or grows, so a test looks again after its next step. Null means that no event of the
// type was recorded.
const Recorded* LastOf(const std::vector<Recorded>& events, QAccessible::Event type) {
  for (auto event = events.rbegin(); event != events.rend(); ++event) {
    if (event->type == type) return &*event;
  }
  return nullptr;
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function, and around each data row of those
// that have rows, so each row starts with newly created forms and leaves no selection or undo
// history to the next.
class MemoAccessibleTest : public QObject {
  Q_OBJECT

 private:
  // Points at the list that RecordErrorBoxes() returns, set anew in init() and not owned here.
  // Tests check that it is empty to prove that a long text or a refused edit raised no error box.
  std::vector<ErrorBox>* boxes_ = nullptr;

  // Shared by the tests of characters, lines and words, which try all offsets of each text. The
  // empty text gives their loops nothing to do, but textAndCharacters still checks its count and
  // its whole text.
  static void TextRows() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one line with its break") << QString("ITEM8-A\n");
    QTest::newRow("lines and an open last line") << QString("ITEM8-A\nITEM11-A\nopen");
    QTest::newRow("empty lines") << QString("\n\nA\n\n");
    QTest::newRow("words and sentences") << QString("One two. Three four!\nfive six");
    QTest::newRow("Chinese") << QString("輸出 記憶\n設定輸出倍數\n");
    // Six UTF-16 units, of which units 1 and 2 are one character. Offset 2 lies inside it, so the
    // character there must be answered as [1, 3).
    QTest::newRow("a surrogate pair") << QString("a\U0001F600b\nc");
  }

  // The worked example with a count of 2147483647: more than INT_MAX UTF-16 units.
  void OutputARunOf2147483647Lines() {
    QTest::keyClicks(Form1->Edit1, "ITEM");
    QTest::keyClicks(Form1->Edit2, "5");
    QTest::keyClicks(Form1->Edit3, "-A");
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QTest::mouseClick(Form1->Edit2, Qt::LeftButton);
    Form1->Edit20->setText("+");
    Form1->Edit21->setText("3");
    Form2->Edit1->setText("2147483647");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    // A QVERIFY that fails here returns from this helper only, not from the test that called it.
    // Callers therefore look at QTest::currentTestFailed() before they go on.
    QVERIFY(boxes_->empty());
    // The precondition of the tests over this run: offsets into the text no longer fit in an int,
    // so the interface has to show a window of it.
    QVERIFY(Form1->Memo1->Store().Counts().utf16 > quint64(INT_MAX));
  }

 private slots:
  void init() {
    // This lives outside the forms, so creating them anew would not reset it, and a value left by
    // the test before would carry over.
    MainTemplateRow = engine::TemplateRow();
    Application->CreateForm(Form1);
    // Form2 is needed as well: the long run takes its count from a field there.
    Application->CreateForm(Form2);
    boxes_ = &RecordErrorBoxes();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
  }

  // Runs after a failed test too, when the vector that `recorded` points to is already gone. The
  // pointer and the sink are therefore cleared before the forms are destroyed, so that an event
  // sent during destruction finds no recorder.
  void cleanup() {
    recorded = nullptr;
    SetMemoEventSink(nullptr);
    Application->DestroyForms();
  }

  void roleAndState() {
    Form1->activateWindow();
    Form1->Memo1->setFocus();
    QAccessibleInterface* accessible = Accessible();
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->textInterface());
    QVERIFY(accessible->editableTextInterface());
    const QAccessible::State state = accessible->state();
    QVERIFY(state.multiLine);
    QVERIFY(state.editable);
    QVERIFY(state.focusable);
    // The window system gives the focus some time after it is asked for, so this polls. It fetches
    // the state again on each try, because the `state` above is a copy that would never change.
    QTRY_VERIFY(Accessible()->state().focused);
  }

  void textAndCharacters_data() { TextRows(); }

  void textAndCharacters() {
    QFETCH(QString, text);
    SetMemoText(text);
    QAccessibleTextInterface* accessible = Text();
    QVERIFY(accessible);
    QCOMPARE(accessible->characterCount(), static_cast<int>(text.size()));
    QCOMPARE(accessible->text(0, accessible->characterCount()), text);
    // An end of -1 reads to the end of the text.
    QCOMPARE(accessible->text(0, -1), text);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (int offset = 0; offset < text.size(); ++offset) {
      int start = -1;
      int end = -1;
      const QString character =
          accessible->textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
      graphemes.setPosition(offset);
      // toPreviousBoundary() leaves a position that is already a boundary for the one before it,
      // so it may be asked only when the offset lies inside a character. In "a\U0001F600b\nc",
      // offset 2 is no boundary and goes back to 1, while offset 3 stays where it is.
      const int expectedStart =
          graphemes.isAtBoundary() ? offset : static_cast<int>(graphemes.toPreviousBoundary());
      // The step back may have moved the finder, so it is placed again; otherwise the next
      // boundary would be searched from the wrong position.
      graphemes.setPosition(offset);
      const int expectedEnd = static_cast<int>(graphemes.toNextBoundary());
      QCOMPARE(start, expectedStart);
      QCOMPARE(end, expectedEnd);
      QCOMPARE(character, text.mid(expectedStart, expectedEnd - expectedStart));
    }
  }

  void linesAtOffsets_data() { TextRows(); }

  void linesAtOffsets() {
    QFETCH(QString, text);
    SetMemoText(text);
    QAccessibleTextInterface* accessible = Text();
    for (int offset = 0; offset < text.size(); ++offset) {
      const int lineStart = LineStartBefore(text, offset);
      // The search starts at the offset itself, so a break belongs to the line it ends. In
      // "ITEM8-A\nITEM11-A\nopen", offset 9 lies in [8, 17), and so does the break at 16. In the
      // open last line nothing is found, and the line ends with the text, at 21.
      const int lineBreak = static_cast<int>(text.indexOf('\n', offset));
      const int lineEnd = lineBreak < 0 ? static_cast<int>(text.size()) : lineBreak + 1;
      // These texts have short lines that fill one row each, so a screen line and a paragraph must
      // give the same answer. Where the two differ is tested in rowsOfAWrappedParagraph.
      for (const auto boundary : {QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
        int start = -1;
        int end = -1;
        const QString line = accessible->textAtOffset(offset, boundary, &start, &end);
        QCOMPARE(start, lineStart);
        QCOMPARE(end, lineEnd);
        QCOMPARE(line, text.mid(lineStart, lineEnd - lineStart));
      }
      int start = -1;
      int end = -1;
      const QString before =
          accessible->textBeforeOffset(offset, QAccessible::LineBoundary, &start, &end);
      if (lineStart == 0) {
        QCOMPARE(before, QString());
      } else {
        // lineStart - 1 is the break that ends the previous line, and that break belongs to the
        // previous line, so the search from it finds where that line begins. In "\n\nA\n\n" at
        // offset 1 this gives 0, and the line before is the single break [0, 1).
        const int previousStart = LineStartBefore(text, lineStart - 1);
        QCOMPARE(before, text.mid(previousStart, lineStart - previousStart));
      }
      const QString after =
          accessible->textAfterOffset(offset, QAccessible::LineBoundary, &start, &end);
      // A text that ends with a break has no further line to read: the empty line after the last
      // break is answered as nothing.
      if (lineEnd >= text.size()) {
        QCOMPARE(after, QString());
      } else {
        QCOMPARE(start, lineEnd);
        QVERIFY(after == text.mid(lineEnd, end - lineEnd) && end > lineEnd);
      }
    }
  }

  // A paragraph wider than the list is read row by row, as it stands on screen: the characters of
  // a row share its top, and the next row begins where its text ends.
  void rowsOfAWrappedParagraph_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::newRow("words") << QString("The quick brown fox jumps over the lazy dog. ").repeated(6);
    QTest::newRow("Chinese without blanks") << QString("設定輸出倍數記憶輸出結束程式").repeated(20);
    QTest::newRow("a word longer than a row") << QString("ITEM").repeated(70);
  }

  void rowsOfAWrappedParagraph() {
    QFETCH(QString, paragraph);
    // The second paragraph gives the last row of the first one something to be followed by, so the
    // check of textAfterOffset holds for that row as well.
    const QString text = paragraph + "\nnext\n";
    SetMemoText(text);
    Form1->Memo1->SetSelection(0, 0);
    QAccessibleTextInterface* accessible = Text();
    const auto rowTop = [&](int offset) { return accessible->characterRect(offset).top(); };
    int rows = 0;
    int previousEnd = 0;
    for (int offset = 0; offset < paragraph.size(); ++offset) {
      int start = -1;
      int end = -1;
      const QString row = accessible->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
      QVERIFY(!accessible->characterRect(offset).isEmpty());
      QVERIFY(start <= offset && offset < end);
      QCOMPARE(row, text.mid(start, end - start));
      // The last row also takes the paragraph's break, and the bound leaves that break out of the
      // comparison of tops.
      for (int inRow = start; inRow < std::min(end, static_cast<int>(paragraph.size())); ++inRow) {
        QCOMPARE(rowTop(inRow), rowTop(offset));
      }
      // The unit before a row must stand higher on screen. Without this check, an answer that cut
      // a row in two would pass, as both halves share a top.
      if (start > 0) QVERIFY(rowTop(start - 1) < rowTop(start));
      // Offsets advance one by one, so this is true once for each row, at its first unit. At that
      // moment previousEnd still holds the end answered for offset - 1, which is the row above.
      if (start == offset) {
        // A row begins: where the one before it ended, and the one before is read before it.
        QCOMPARE(start, previousEnd);
        ++rows;
        int beforeStart = -1;
        int beforeEnd = -1;
        accessible->textBeforeOffset(offset, QAccessible::LineBoundary, &beforeStart, &beforeEnd);
        if (offset > 0) QCOMPARE(beforeEnd, start);
        int afterStart = -1;
        int afterEnd = -1;
        accessible->textAfterOffset(offset, QAccessible::LineBoundary, &afterStart, &afterEnd);
        QCOMPARE(afterStart, end);
      }
      previousEnd = end;
    }
    // The last row takes the break, and the paragraph is still one paragraph.
    QCOMPARE(previousEnd, static_cast<int>(paragraph.size()) + 1);
    // Guards the test itself: were the list wide enough to hold the paragraph in a row or two, the
    // checks above would prove little about wrapping.
    QVERIFY(rows >= 3);
    int start = -1;
    int end = -1;
    QCOMPARE(accessible->textAtOffset(5, QAccessible::ParagraphBoundary, &start, &end),
             paragraph + "\n");
  }

  void wordsAtOffsets_data() { TextRows(); }

  void wordsAtOffsets() {
    QFETCH(QString, text);
    SetMemoText(text);
    QAccessibleTextInterface* accessible = Text();
    for (int offset = 0; offset < text.size(); ++offset) {
      // Words are found within their line.
      const int lineStart = LineStartBefore(text, offset);
      const int lineBreak = static_cast<int>(text.indexOf('\n', offset));
      // A length of -1 takes the rest of the text, for a last line without a break. The finder
      // then counts from the start of the line, so lineStart is taken off going in and added
      // coming out. In "One two. Three four!\nfive six", offset 23 is position 2 of a line that
      // starts at 21, and its word is [21, 25).
      const QString line = text.mid(lineStart, lineBreak < 0 ? -1 : lineBreak + 1 - lineStart);
      QTextBoundaryFinder words(QTextBoundaryFinder::Word, line);
      words.setPosition(offset - lineStart);
      const int expectedStart =
          words.isAtBoundary() ? offset : lineStart + static_cast<int>(words.toPreviousBoundary());
      words.setPosition(offset - lineStart);
      const int expectedEnd = lineStart + static_cast<int>(words.toNextBoundary());
      int start = -1;
      int end = -1;
      const QString word =
          accessible->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
      QCOMPARE(start, expectedStart);
      QCOMPARE(end, expectedEnd);
      QCOMPARE(word, text.mid(start, end - start));
    }
  }

  void caretAndSelection_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::newRow("forward in a line") << QString("ITEM8-A\nITEM11-A\n") << 1 << 5;
    QTest::newRow("backward across a break") << QString("ITEM8-A\nITEM11-A\n") << 12 << 3;
    QTest::newRow("Chinese") << QString("輸出 記憶\n設定") << 1 << 7;
    // A backward selection whose ends differ in units and bytes: the pair takes 2 units but 4
    // bytes, so anchor 3 is byte 5, while caret 1 is byte 1.
    QTest::newRow("after a surrogate pair") << QString("a\U0001F600b\nc") << 3 << 1;
    QTest::newRow("the whole text") << QString("ab\ncd") << 0 << 5;
  }

  void caretAndSelection() {
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    SetMemoText(text);
    QAccessibleTextInterface* accessible = Text();

    accessible->setCursorPosition(caret);
    QCOMPARE(Form1->Memo1->CaretOffset(), ByteOffset(text, caret));
    QCOMPARE(accessible->cursorPosition(), caret);
    QCOMPARE(accessible->selectionCount(), 0);

    // The two offsets are taken as anchor and caret, not as a sorted range, so a start greater
    // than the end makes a backward selection. selection() below gives the ends back in order, and
    // the direction shows only in cursorPosition().
    accessible->setSelection(0, anchor, caret);
    QCOMPARE(Form1->Memo1->AnchorOffset(), ByteOffset(text, anchor));
    QCOMPARE(Form1->Memo1->CaretOffset(), ByteOffset(text, caret));
    QCOMPARE(accessible->selectionCount(), 1);
    int start = -1;
    int end = -1;
    accessible->selection(0, &start, &end);
    QCOMPARE(start, std::min(anchor, caret));
    QCOMPARE(end, std::max(anchor, caret));
    QCOMPARE(accessible->cursorPosition(), caret);

    accessible->removeSelection(0);
    QCOMPARE(accessible->selectionCount(), 0);
    QCOMPARE(accessible->cursorPosition(), caret);

    // The ends are given the other way round, so the caret must land on the former anchor. This
    // shows that addSelection, too, puts the caret at its second offset.
    accessible->addSelection(caret, anchor);
    QCOMPARE(accessible->selectionCount(), 1);
    QCOMPARE(Form1->Memo1->CaretOffset(), ByteOffset(text, anchor));
  }

  void geometry() {
    SetMemoText("ITEM8-A\nITEM11-A\n");
    QAccessibleTextInterface* accessible = Text();
    const QRect first = accessible->characterRect(0);
    const QRect fifth = accessible->characterRect(4);
    QVERIFY(!first.isEmpty());
    QVERIFY(fifth.left() > first.left());
    // Character rectangles are in screen coordinates and have to be mapped into the memo before
    // they can be compared with its own rectangle.
    QVERIFY(Form1->Memo1->rect().contains(Form1->Memo1->mapFromGlobal(first.center())));
    // Aims one pixel inside the left edge at half height, clear of the border with the
    // neighbouring character, where either of the two could be the right answer.
    QCOMPARE(accessible->offsetAtPoint(fifth.topLeft() + QPoint(1, fifth.height() / 2)), 4);
    const QRect secondLine = accessible->characterRect(8);
    QVERIFY(secondLine.top() > first.top());
    QCOMPARE(accessible->offsetAtPoint(secondLine.topLeft() + QPoint(1, secondLine.height() / 2)),
             8);
    int start = -1;
    int end = -1;
    // The text has no formatting, so there are no attributes to name, and the run that shares them
    // is the whole text whichever offset is asked for.
    QCOMPARE(accessible->attributes(3, &start, &end), QString());
    QCOMPARE(start, 0);
    QCOMPARE(end, accessible->characterCount());
  }

  void editsAreTheUsersOwnAndUndoable_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("insert") << QString("ITEM8-A\n") << 4 << 4 << QString("X");
    // The range [3, 10) takes in the break at 7, so the two lines become one.
    QTest::newRow("delete") << QString("ITEM8-A\nITEM11-A\n") << 3 << 10 << QString();
    QTest::newRow("replace with Chinese") << QString("ab\ncd") << 1 << 4 << QString("輸出");
    QTest::newRow("insert a CR LF break") << QString("ab") << 1 << 1 << QString("\r\n");
  }

  void editsAreTheUsersOwnAndUndoable() {
    QFETCH(QString, before);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, inserted);
    SetMemoText(before);
    EditAsAssistiveTechnology(Accessible()->editableTextInterface(), start, end, inserted);
    QString expected = before;
    QString normal = inserted;
    // The memo stores a CR LF break as a single "\n", so the expected text is one unit shorter
    // than what was inserted.
    normal.replace("\r\n", "\n");
    expected.replace(start, end - start, normal);
    QCOMPARE(Form1->Memo1->toPlainText(), expected);
    // Holds the hand-made expectation against the toolkit's editor as well. Only the text is
    // compared, so the anchor and caret given here do not matter.
    QCOMPARE(PlainEditorAfter(before, static_cast<int>(before.size()),
                              static_cast<int>(before.size()), start, end, inserted)
                 .text,
             expected);
    // A single Undo must bring the old text back, so a replacement counts as one step and not as a
    // deletion and an insertion.
    Form1->Memo1->Undo();
    QCOMPARE(Form1->Memo1->toPlainText(), before);
  }

  // The user's caret and selection stay on their text through an assistive technology's edit
  // elsewhere (an insertion, a deletion, a paste, which the bridge makes an insertion), moved as
  // the toolkit's plain editor moves its own.
  void editsLeaveTheCaretAsThePlainEditorDoes_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("inserted");
    const QString text = "ITEM8-A\nITEM11-A\n";
    QTest::newRow("insert before the caret") << text << 12 << 12 << 3 << 3 << "XY";
    QTest::newRow("insert after the caret") << text << 2 << 2 << 9 << 9 << "XY";
    QTest::newRow("insert at the caret") << text << 5 << 5 << 5 << 5 << "XY";
    QTest::newRow("insert at a selection's start") << text << 5 << 9 << 5 << 5 << "XY";
    QTest::newRow("insert at a selection's end") << text << 5 << 9 << 9 << 9 << "XY";
    QTest::newRow("insert at a backward selection's end") << text << 9 << 5 << 9 << 9 << "XY";
    QTest::newRow("insert at a backward selection's start") << text << 9 << 5 << 5 << 5 << "XY";
    QTest::newRow("insert inside a selection") << text << 2 << 12 << 6 << 6 << "輸出";
    QTest::newRow("delete before the caret") << text << 14 << 14 << 1 << 4 << QString();
    QTest::newRow("delete around the caret") << text << 6 << 6 << 3 << 10 << QString();
    QTest::newRow("delete ending at the caret") << text << 10 << 10 << 3 << 10 << QString();
    // Here one end is inside the removed range [2, 8) and the other behind it: the anchor at 5
    // falls to 2, and the caret at 12 moves back by the 6 removed units to 6.
    QTest::newRow("delete across a selection's start") << text << 5 << 12 << 2 << 8 << QString();
    QTest::newRow("delete across a selection's end") << text << 12 << 5 << 9 << 15 << QString();
    QTest::newRow("delete a selection whole") << text << 4 << 8 << 2 << 10 << QString();
    QTest::newRow("replace around the caret") << text << 6 << 6 << 3 << 10 << "輸出記憶";
    QTest::newRow("replace before a selection") << text << 10 << 14 << 0 << 4 << "Z";
    // Four units are pasted but three arrive, as the CR LF becomes one break: the caret at 7 moves
    // to 10, not 11.
    QTest::newRow("paste a CR LF break before the caret") << text << 7 << 7 << 1 << 1 << "a\r\nb";
    QTest::newRow("after a surrogate pair")
        << QString("a\U0001F600b\nc") << 5 << 5 << 1 << 3 << QString();
  }

  void editsLeaveTheCaretAsThePlainEditorDoes() {
    QFETCH(QString, before);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, inserted);
    const Selected plain = PlainEditorAfter(before, anchor, caret, start, end, inserted);
    SetMemoText(before);
    Text()->setSelection(0, anchor, caret);
    EditAsAssistiveTechnology(Accessible()->editableTextInterface(), start, end, inserted);
    QCOMPARE(Form1->Memo1->toPlainText(), plain.text);
    // The expected offsets are measured in the text after the edit. The bytes in front of a
    // position may have changed with it, as where "輸出" goes in.
    QCOMPARE(Form1->Memo1->AnchorOffset(), ByteOffset(plain.text, plain.anchor));
    QCOMPARE(Form1->Memo1->CaretOffset(), ByteOffset(plain.text, plain.caret));
    QCOMPARE(Text()->cursorPosition(), plain.caret);
  }

  void changesAreAnnounced() {
    std::vector<Recorded> events;
    recorded = &events;
    SetMemoEventSink(RecordEvent);
    SetMemoText("ITEM8-A\n");
    // Asks for the interface before the changes that are to be recorded, so that it exists when
    // they happen. The events sent up to here are cleared before the first check.
    QVERIFY(Accessible());

    events.clear();
    Text()->setCursorPosition(2);
    const Recorded* caret = LastOf(events, QAccessible::TextCaretMoved);
    QVERIFY(caret);
    QCOMPARE(caret->position, 2);

    events.clear();
    Accessible()->editableTextInterface()->insertText(2, "輸出");
    const Recorded* insertion = LastOf(events, QAccessible::TextInserted);
    QVERIFY(insertion);
    QCOMPARE(insertion->position, 2);
    QCOMPARE(insertion->text, QString("輸出"));
    // The insertion was made at the caret, which moves behind the two inserted units: 2 + 2 = 4.
    QCOMPARE(LastOf(events, QAccessible::TextCaretMoved)->position, 4);

    events.clear();
    Accessible()->editableTextInterface()->deleteText(1, 4);
    const Recorded* removal = LastOf(events, QAccessible::TextRemoved);
    QVERIFY(removal);
    QCOMPARE(removal->position, 1);
    // Only the length is compared. A removal is announced with blanks in place of the lost text,
    // here three of them for "T輸出".
    QCOMPARE(removal->text.size(), 3);

    // An append of the series output is announced at the end of the text.
    events.clear();
    // Taken before the append, because the insertion must be announced where the text ended until
    // then.
    const int countBefore = Text()->characterCount();
    Form1->Memo1->BeginAppends();
    Form1->Memo1->AppendLine("ITEM11-A");
    Form1->Memo1->EndAppends();
    insertion = LastOf(events, QAccessible::TextInserted);
    QVERIFY(insertion);
    QCOMPARE(insertion->position, countBefore);
    QCOMPARE(insertion->text, QString("ITEM11-A\n"));
    // The caret stood near the start after the deletion, so this shows that an append takes it to
    // the new end of the text.
    QCOMPARE(LastOf(events, QAccessible::TextCaretMoved)->position, Text()->characterCount());
  }

  // The keys of a user beside a plain editor: a selection event where the selection changes
  // (made, grown, dropped), none where only the caret moves.
  void selectionEventsAsThePlainEditorSends_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("sent");
    QTest::newRow("Right") << int(Qt::Key_Right) << false << 0;
    QTest::newRow("Down") << int(Qt::Key_Down) << false << 0;
    QTest::newRow("Shift+Right") << int(Qt::Key_Right) << true << 1;
    QTest::newRow("Shift+Left back to nothing") << int(Qt::Key_Left) << true << 1;
    QTest::newRow("Shift+End") << int(Qt::Key_End) << true << 1;
    QTest::newRow("Left, dropping the selection") << int(Qt::Key_Left) << false << 1;
    QTest::newRow("Home") << int(Qt::Key_Home) << false << 0;
  }

  void selectionEventsAsThePlainEditorSends() {
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(int, sent);
    const QString text = "ITEM8-A\nITEM11-A\n";
    SetMemoText(text);
    QPlainTextEdit plain;
    plain.setPlainText(text);
    plain.show();
    QVERIFY(Accessible());
    QVERIFY(QAccessible::queryAccessibleInterface(&plain));
    // The plain editor sends its selection event with its selectionChanged signal.
    std::vector<const QObject*> events;
    selectionEvents = &events;
    SetMemoEventSink(RecordSelectionEvent);
    int plainSent = 0;
    QObject::connect(&plain, &QPlainTextEdit::selectionChanged, [&] { ++plainSent; });
    // From the start of the second line, with the key's own selection made by a first press where
    // the row grows or drops one.
    const bool dropping = !shift && sent == 1;
    for (QWidget* editor : {static_cast<QWidget*>(Form1->Memo1), static_cast<QWidget*>(&plain)}) {
      if (editor == Form1->Memo1) {
        Form1->Memo1->SetSelection(ByteOffset(text, 8), ByteOffset(text, 8));
      } else {
        QTextCursor cursor = plain.textCursor();
        cursor.setPosition(8);
        plain.setTextCursor(cursor);
      }
      // Shift+Right from 8 selects [8, 9). Shift+Left then takes the caret back to its anchor, and
      // a plain Left drops the selection; either way the selection changes once more.
      if (dropping || QTest::currentDataTag() == QByteArray("Shift+Left back to nothing")) {
        QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
      }
    }
    // The preparation above sends selection events of its own, so both counts start again from
    // nothing just before the key under test.
    events.clear();
    plainSent = 0;
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::keyClick(Form1->Memo1, static_cast<Qt::Key>(key), modifiers);
    QTest::keyClick(&plain, static_cast<Qt::Key>(key), modifiers);
    // Both are cleared before `events` goes out of scope, and before any check below can return
    // early, so nothing can write into it afterwards.
    SetMemoEventSink(nullptr);
    selectionEvents = nullptr;
    const auto from = [&](const QObject* editor) {
      return static_cast<int>(std::count(events.begin(), events.end(), editor));
    };
    QCOMPARE(from(Form1->Memo1), sent);
    // The expected count is held against the plain editor as well, so the number in the row cannot
    // drift from what the toolkit does.
    QCOMPARE(plainSent, sent);
  }

  // However long the text or one of its paragraphs, an answer carries at most kLongestAnswer
  // characters: the beginning of what was asked for, with the offsets of the whole.
  void answersAreBounded_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("from");  // where the expected answer begins in the text
    QTest::newRow("all the text") << "text" << 0;
    QTest::newRow("from an offset to the end") << "text from 7" << 7;
    QTest::newRow("the value") << "value" << 0;
    QTest::newRow("no boundary") << "no boundary" << 0;
    QTest::newRow("the long paragraph") << "paragraph" << 0;
    QTest::newRow("the long paragraph before a line") << "paragraph before" << 0;
  }

  void answersAreBounded() {
    QFETCH(QString, query);
    QFETCH(int, from);
    constexpr int kLongest = MemoAccessible::kLongestAnswer;
    // A paragraph of two and a half answers, Chinese words with blanks, and a short line after it.
    QString paragraph;
    while (paragraph.size() < 5 * kLongest / 2) paragraph += QStringLiteral("輸出 記憶 ");
    const QString text = paragraph + "\nshort\n";
    // The end of the long paragraph, counting its break. Two units further on lies inside "short",
    // which is why textBeforeOffset is asked there for the paragraph before.
    const int paragraphEnd = static_cast<int>(paragraph.size()) + 1;
    SetMemoText(text);
    QAccessibleTextInterface* accessible = Text();
    int start = -1;
    int end = -1;
    QString answer;
    if (query == "text") answer = accessible->text(0, -1);
    if (query == "text from 7") answer = accessible->text(from, accessible->characterCount());
    if (query == "value") answer = Accessible()->text(QAccessible::Value);
    if (query == "no boundary") {
      answer = accessible->textAtOffset(10, QAccessible::NoBoundary, &start, &end);
      // The offsets tell the extent of what was asked for, although the answer is cut, so a reader
      // can learn that there is more and ask for the rest.
      QCOMPARE(start, 0);
      QCOMPARE(end, static_cast<int>(text.size()));
    }
    if (query == "paragraph" || query == "paragraph before") {
      answer = query == "paragraph"
                   ? accessible->textAtOffset(10, QAccessible::ParagraphBoundary, &start, &end)
                   : accessible->textBeforeOffset(paragraphEnd + 2, QAccessible::ParagraphBoundary,
                                                  &start, &end);
      QCOMPARE(start, 0);
      QCOMPARE(end, paragraphEnd);
    }
    // An exact length, not a limit: the text is more than twice as long as an answer, so even the
    // query from 7 must fill one completely.
    QCOMPARE(answer.size(), kLongest);
    QCOMPARE(answer, text.mid(from, kLongest));
    QVERIFY(boxes_->empty());
  }

  // A screen reader cuts by reading the text, then deleting it; it can read no more than an
  // answer, so a removal longer than that is refused and nothing is lost.
  void aRemovalLongerThanAnAnswerIsRefused() {
    constexpr int kLongest = MemoAccessible::kLongestAnswer;
    const QString text = QString(kLongest + 10, QLatin1Char('a')) + "\nend\n";
    SetMemoText(text);
    QAccessibleEditableTextInterface* editable = Accessible()->editableTextInterface();
    // One unit over the limit, the smallest removal that must be refused.
    editable->deleteText(0, kLongest + 1);
    // The ends are given in reverse. The stretch between them is still longer than an answer, so
    // it must be refused too, and not pass as a range of negative length.
    editable->replaceText(kLongest + 2, 0, QStringLiteral("x"));
    // One comparison covers both refused edits. Bytes and units can be compared here because the
    // text is plain ASCII.
    QCOMPARE(Form1->Memo1->Store().Size(), static_cast<std::uint64_t>(text.size()));
    // Exactly the limit is still allowed, which fixes the border between this call and the refused
    // one above.
    editable->deleteText(0, kLongest);
    QCOMPARE(Form1->Memo1->toPlainText(), text.mid(kLongest));
    QVERIFY(boxes_->empty());
  }

  // A change is announced with its whole length, and with its beginning as its text.
  void changesAreAnnouncedWithTheirLength_data() {
    QTest::addColumn<int>("lines");
    QTest::newRow("a short append: all of it") << 2;
    QTest::newRow("an append longer than an event's text") << 100000;
  }

  void changesAreAnnouncedWithTheirLength() {
    QFETCH(int, lines);
    SetMemoText("ab\n");
    std::vector<Recorded> events;
    recorded = &events;
    SetMemoEventSink(RecordEvent);
    QVERIFY(Accessible());
    QString appended;
    Form1->Memo1->BeginAppends();
    for (int line = 0; line < lines; ++line) {
      // Chinese text makes units and bytes differ: "ITEM0-輸出\n" is 9 units but 13 bytes, so a
      // length or position announced in bytes would fail the checks below.
      const std::string text = "ITEM" + std::to_string(line) + "-輸出";
      Form1->Memo1->AppendLine(text);
      appended += QString::fromStdString(text) + "\n";
    }
    Form1->Memo1->EndAppends();
    const Recorded* insertion = LastOf(events, QAccessible::TextInserted);
    QVERIFY(insertion);
    QCOMPARE(insertion->position, 3);
    // The lines appended between BeginAppends and EndAppends are announced as one insertion. If
    // they came line by line, the last event would have neither position 3 nor this length.
    QCOMPARE(insertion->length, static_cast<int>(appended.size()));
    const auto shown = std::min<qsizetype>(appended.size(), MemoAccessible::kLongestAnnouncedText);
    QCOMPARE(insertion->text, appended.left(shown));

    // Removing it all is announced with all its length, by blanks as long as an event's text.
    events.clear();
    Form1->Memo1->SelectAll();
    Form1->Memo1->DeleteSelection();
    const Recorded* removal = LastOf(events, QAccessible::TextRemoved);
    QVERIFY(removal);
    QCOMPARE(removal->position, 0);
    // The 3 units of "ab\n" go as well. With two lines appended the length is 18 + 3 = 21.
    QCOMPARE(removal->length, static_cast<int>(appended.size()) + 3);
    QCOMPARE(removal->text.size(),
             std::min<qsizetype>(appended.size() + 3, MemoAccessible::kLongestAnnouncedText));
  }

  // The toolkit makes an interface again when it forgot the last one: the changes are still
  // announced once each.
  void aNewInterfaceAnnouncesOnce() {
    std::vector<Recorded> events;
    recorded = &events;
    SetMemoEventSink(RecordEvent);
    for (int made = 0; made < 3; ++made) {
      QAccessibleInterface* accessible = Accessible();
      QVERIFY(accessible);
      // Makes the toolkit forget the interface while the memo stays, so the next query has to
      // build another. After three rounds, anything an earlier interface left behind would show as
      // a second event for the one insertion.
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
    }
    QVERIFY(Accessible());
    events.clear();
    Accessible()->editableTextInterface()->insertText(0, "輸出");
    QCOMPARE(std::count_if(
                 events.begin(), events.end(),
                 [](const Recorded& event) { return event.type == QAccessible::TextInserted; }),
             1);
    QCOMPARE(std::count_if(
                 events.begin(), events.end(),
                 [](const Recorded& event) { return event.type == QAccessible::TextCaretMoved; }),
             1);
  }

  void windowOverHugeTexts_data() {
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("caret");
    const quint64 huge = 36ULL << 30;
    QTest::newRow("a text within int: exposed whole") << quint64(INT_MAX) << quint64(INT_MAX);
    QTest::newRow("huge, caret at the start") << huge << quint64(0);
    QTest::newRow("huge, caret in the middle") << huge << huge / 2 + 12345;
    QTest::newRow("huge, caret at the end") << huge << huge;
    // The smallest text that does not fit. A window of INT_MAX offsets can begin only at 0 or 1
    // here, and either holds the caret.
    QTest::newRow("just over int, caret at the end") << quint64(INT_MAX) + 1 << quint64(INT_MAX);
  }

  void windowOverHugeTexts() {
    QFETCH(quint64, total);
    QFETCH(quint64, caret);
    const std::uint64_t base = MemoAccessible::WindowBase(total, caret);
    QVERIFY(base <= caret);
    // The distance from the base to the caret is the cursor position the interface reports, so it
    // has to fit in an int.
    QVERIFY(caret - base <= quint64(INT_MAX));
    if (total <= quint64(INT_MAX)) {
      QCOMPARE(base, std::uint64_t{0});
    } else {
      // The window lies wholly inside the text. With the caret at the very end this leaves one
      // possible base: for 38654705664 units it is 38654705664 - 2147483647 = 36507222017.
      QVERIFY(base + INT_MAX <= total);
    }
    // Moving the caret a little leaves the window where it is.
    if (caret >= 1000) QCOMPARE(MemoAccessible::WindowBase(total, caret - 1000), base);
    if (caret + 1000 <= total) QCOMPARE(MemoAccessible::WindowBase(total, caret + 1000), base);
  }

  void aRunOf2147483647Lines() {
    OutputARunOf2147483647Lines();
    if (QTest::currentTestFailed()) return;
    QAccessibleTextInterface* accessible = Text();

    // The caret is at the end: the window holds it, and the last line is read before it.
    QCOMPARE(accessible->characterCount(), INT_MAX);
    const int end = accessible->cursorPosition();
    // With the caret at the end of the text the window ends there too, so the caret stands at its
    // last offset.
    QCOMPARE(end, INT_MAX);
    int start = -1;
    int stop = -1;
    // The numbers go up by 3 from 5 and wrap as signed 32-bit values. The last one is 5 + 3 *
    // 2147483647 = 6442450946, which less 2^32 is 2147483650 and reads as -2147483646. The one
    // before it is 2147483647, the largest value that does not wrap.
    QCOMPARE(accessible->textAtOffset(end - 1, QAccessible::LineBoundary, &start, &stop),
             QString("ITEM-2147483646-A\n"));
    QCOMPARE(stop, end);
    // `start` is both the offset asked about and a place for the answer. This works because the
    // offset is passed by value, before the call writes to it.
    QCOMPARE(accessible->textBeforeOffset(start, QAccessible::LineBoundary, &start, &stop),
             QString("ITEM2147483647-A\n"));

    // In the middle, the line at the caret.
    const output_list::TextStore& store = Form1->Memo1->Store();
    // Counted from zero, the middle one of 2147483647 lines: as many lines stand before it as
    // after it.
    const std::uint64_t middleLine = 1073741823;
    Form1->Memo1->SetSelection(store.LineStart(middleLine), store.LineStart(middleLine));
    const int caret = accessible->cursorPosition();
    // The caret lies strictly inside the window, so it has text to read on both sides.
    QVERIFY(caret > 0 && caret < INT_MAX);
    QCOMPARE(accessible->textAtOffset(caret, QAccessible::LineBoundary, &start, &stop),
             QString::fromStdString(store.Line(middleLine) + "\n"));
    QCOMPARE(start, caret);
    QCOMPARE(accessible->text(caret, caret + 4), QString("ITEM"));

    // At the start the window begins with the text.
    Form1->Memo1->SetSelection(0, 0);
    QCOMPARE(accessible->cursorPosition(), 0);
    QCOMPARE(accessible->textAtOffset(0, QAccessible::LineBoundary, &start, &stop),
             QString("ITEM8-A\n"));
    QCOMPARE(accessible->textAfterOffset(0, QAccessible::LineBoundary, &start, &stop),
             QString("ITEM11-A\n"));
    // Moving the window leaves the number of offsets it exposes unchanged.
    QCOMPARE(accessible->characterCount(), INT_MAX);

    // Asked for all of it, the list answers with its beginning.
    const QString beginning = accessible->text(0, -1);
    QCOMPARE(beginning.size(), MemoAccessible::kLongestAnswer);
    QVERIFY(beginning.startsWith("ITEM8-A\nITEM11-A\n"));
    QCOMPARE(Accessible()->text(QAccessible::Value), beginning);
  }

  // Characters, words, sentences and lines within the last units of a window of INT_MAX offsets
  // are those of the text read there, as at its start: no offset arithmetic passes INT_MAX.
  void theLastUnitsOfA2147483647LineList() {
    OutputARunOf2147483647Lines();
    if (QTest::currentTestFailed()) return;
    QAccessibleTextInterface* accessible = Text();
    QCOMPARE(accessible->characterCount(), INT_MAX);
    constexpr int kTail = 8192;
    const int tailStart = INT_MAX - kTail;
    const QString tail = accessible->text(tailStart, INT_MAX);
    // text() cuts long answers, so this also proves that the tail came back whole; the
    // expectations below are computed from it.
    QCOMPARE(tail.size(), kTail);
    const output_list::TextStore& store = Form1->Memo1->Store();
    // The text ends with a break, so the line holding its last offset is the empty one after it,
    // and the last line with text is the one before.
    const std::uint64_t lastLine = store.LineOf(store.Size()) - 1;
    QVERIFY(tail.endsWith(
        QString::fromStdString(store.Line(lastLine - 1) + "\n" + store.Line(lastLine) + "\n")));
    // Pairs a boundary of the interface with the toolkit's own finder for it. For whole lines the
    // finder is not used: the line bounds computed in the loop are the expected answer.
    struct Kind {
      QAccessible::TextBoundaryType boundary;
      QTextBoundaryFinder::BoundaryType finder;
    };
    // A line of this list fits in a row, so a row is the line with its break.
    const Kind kinds[] = {{QAccessible::CharBoundary, QTextBoundaryFinder::Grapheme},
                          {QAccessible::WordBoundary, QTextBoundaryFinder::Word},
                          {QAccessible::SentenceBoundary, QTextBoundaryFinder::Sentence},
                          {QAccessible::LineBoundary, QTextBoundaryFinder::Line}};
    // Every offset of the last 4096 units and a few before them, each within a whole line.
    for (int offset = INT_MAX - 4096 - 64; offset < INT_MAX; ++offset) {
      // Offsets into the tail are small, so the expected values are worked out there and moved up
      // by tailStart only at the end. The largest sum is tailStart + 8192, which is INT_MAX
      // exactly and does not overflow.
      const int inTail = offset - tailStart;
      const int lineStart = LineStartBefore(tail, inTail);
      const int lineEnd = static_cast<int>(tail.indexOf('\n', inTail)) + 1;
      // The first offset tried is 4032 units into the tail, which leaves room for the start of its
      // line. If no break were found, lineEnd would be 0 and fail here instead of giving a wrong
      // expectation.
      QVERIFY(lineStart > 0 && lineEnd > inTail);
      const QString line = tail.mid(lineStart, lineEnd - lineStart);
      for (const Kind& kind : kinds) {
        int expectedStart = tailStart + lineStart;
        int expectedEnd = tailStart + lineEnd;
        if (kind.boundary != QAccessible::LineBoundary) {
          QTextBoundaryFinder finder(kind.finder, line);
          finder.setPosition(inTail - lineStart);
          if (!finder.isAtBoundary()) {
            expectedStart += static_cast<int>(finder.toPreviousBoundary());
          } else {
            expectedStart = offset;
          }
          finder.setPosition(inTail - lineStart);
          expectedEnd = tailStart + lineStart + static_cast<int>(finder.toNextBoundary());
        }
        int start = -1;
        int end = -1;
        const QString unit = accessible->textAtOffset(offset, kind.boundary, &start, &end);
        // The message names the boundary and both ranges, as a bare failure among thousands of
        // offsets would not tell which one went wrong.
        QVERIFY2(start == expectedStart && end == expectedEnd,
                 qPrintable(QString("boundary %1 at %2: [%3, %4) for [%5, %6)")
                                .arg(static_cast<int>(kind.boundary))
                                .arg(offset)
                                .arg(start)
                                .arg(end)
                                .arg(expectedStart)
                                .arg(expectedEnd)));
        QCOMPARE(unit, tail.mid(start - tailStart, end - start));
        QVERIFY(!unit.isEmpty());
      }
    }
    // Ctrl+End, then Left: the caret is before the last break, and the characters before it are
    // the last line's.
    Form1->Memo1->setFocus();
    QTest::keyClick(Form1->Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(Form1->Memo1, Qt::Key_Left);
    const int caret = accessible->cursorPosition();
    QCOMPARE(caret, INT_MAX - 1);
    int start = -1;
    int end = -1;
    QCOMPARE(accessible->textAtOffset(caret, QAccessible::CharBoundary, &start, &end),
             QString("\n"));
    QCOMPARE(accessible->textBeforeOffset(caret, QAccessible::CharBoundary, &start, &end),
             QString("A"));
    // Within "ITEM-2147483646-A" the hyphens divide words, so the word that ends at the break is
    // the single letter.
    QCOMPARE(accessible->textBeforeOffset(caret, QAccessible::WordBoundary, &start, &end),
             QString("A"));
    QCOMPARE(accessible->textAfterOffset(caret, QAccessible::CharBoundary, &start, &end),
             QString());
    // An offset at the very end is allowed and has no character: the answer is empty, with both
    // ends at that offset and not one past it, which an int could not hold.
    QCOMPARE(accessible->textAtOffset(INT_MAX, QAccessible::CharBoundary, &start, &end), QString());
    QCOMPARE(start, INT_MAX);
    QCOMPARE(end, INT_MAX);
    QVERIFY(boxes_->empty());
  }
};

SERIESGEN_UI_TEST_MAIN(MemoAccessibleTest)
#include "memo_accessible_test.moc"
