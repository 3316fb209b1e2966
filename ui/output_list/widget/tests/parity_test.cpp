// The output list against the toolkit's own plain text editor: both get the same keys and mouse
// gestures, configured alike (font, size, margins, word wrap, no scroll bars, Tab moving the
// focus on), and their text, caret and anchor are compared after every step, over a table of
// texts in many scripts and a seeded random walk.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <random>
#include <string>

#include "ui/output_list/widget/memo.h"
#include "ui/tests/ui_test_support.h"
#include "ui/toolkit/form.h"

namespace {

// Both editors get this size, since where a row wraps depends on the width and where a page ends
// on the height. MakePair also stacks its controls by this height, so a change here moves the
// lower half of the window with it.
constexpr QSize kDesignedSize(721, 209);

// One editor of the pair, as the steps drive it and the comparison reads it. Positions are
// UTF-16 positions in the whole text, as the toolkit counts them.
class Side {
 public:
  virtual ~Side() = default;
  // The widget that takes keys, and the one that takes the mouse.
  virtual QWidget* Keys() = 0;
  // PointOf gives points in this widget's own coordinates, so a gesture must be sent here and not
  // to Keys(). The two are the same widget for one side and different ones for the other.
  virtual QWidget* Mouse() = 0;
  virtual void SetText(const QString& text) = 0;
  virtual QString Text() const = 0;
  virtual int Caret() const = 0;
  virtual int Anchor() const = 0;
  // The point of Mouse() that puts the caret just before `position`.
  virtual QPoint PointOf(int position) const = 0;
  // The positions at the top left and the bottom right corner of the text on screen.
  virtual int TopShown() const = 0;
  // Together with TopShown this bounds the range that gesture percentages are measured in: 0
  // percent is the first position on screen and 100 percent the last, not the ends of the whole
  // text.
  virtual int BottomShown() const = 0;
};

// Turns the memo's own offsets into the UTF-16 positions the comparison uses, and back. A position
// must pass through the store on its way in and through Utf16 on its way out, because one
// character may count differently in the two: 中 is three bytes in UTF-8 and one unit in UTF-16.
// The memo is borrowed, not owned.
class MemoSide : public Side {
 public:
  explicit MemoSide(TMemo* memo) : memo_(memo) {}
  QWidget* Keys() override { return memo_; }
  QWidget* Mouse() override { return memo_; }
  void SetText(const QString& text) override {
    // The whole old content is replaced in a single call, and the selection is then collapsed at
    // the start, so that both sides begin a sequence with caret and anchor at 0.
    memo_->ReplaceRange(0, memo_->Store().Size(), text.toStdString());
    memo_->SetSelection(0, 0);
  }
  QString Text() const override { return memo_->toPlainText(); }
  int Caret() const override { return Utf16(memo_->CaretOffset()); }
  int Anchor() const override { return Utf16(memo_->AnchorOffset()); }
  QPoint PointOf(int position) const override {
    // One pixel inside the character's left edge and halfway down its box: the point then falls in
    // the left half of a character wider than two pixels, which puts the caret before it and not
    // after, and clearly on its own row.
    const QRect box = memo_->CharacterRect(memo_->Store().OffsetAtUtf16(std::uint64_t(position)));
    return {box.left() + 1, box.center().y()};
  }
  int TopShown() const override { return Utf16(memo_->OffsetAt({6, 6})); }
  int BottomShown() const override {
    // Six pixels in from the far edges, as TopShown is from the near ones: at a width of 721 the
    // last pixel is 720 and this asks at 714. Points here count from the widget's outer corner, so
    // the inset is larger than the one the reference needs inside its viewport.
    return Utf16(memo_->OffsetAt({memo_->width() - 7, memo_->height() - 7}));
  }

 private:
  int Utf16(std::uint64_t offset) const { return int(memo_->Store().Utf16Before(offset)); }
  TMemo* memo_;
};

// Needs no conversion of positions, since a text cursor counts UTF-16 units already. Keys go to
// the editor and the mouse to its viewport, which is the part of a scroll area that receives mouse
// events and whose corner cursorRect and cursorForPosition count from.
class ReferenceSide : public Side {
 public:
  explicit ReferenceSide(QPlainTextEdit* edit) : edit_(edit) {}
  QWidget* Keys() override { return edit_; }
  QWidget* Mouse() override { return edit_->viewport(); }
  void SetText(const QString& text) override {
    // As one edit of its own, which an undo takes back, as the output list's replacement is.
    edit_->setPlainText(QString());
    QTextCursor cursor(edit_->document());
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    // Typing never joins the text it starts from, as it never joins the output list's.
    edit_->document()->setModified(false);
    // This cursor is separate from the one the user sees. Setting its position moves its anchor
    // too, and the visible caret follows only once setTextCursor hands it over.
    cursor.setPosition(0);
    edit_->setTextCursor(cursor);
  }
  QString Text() const override { return edit_->toPlainText(); }
  int Caret() const override { return edit_->textCursor().position(); }
  int Anchor() const override { return edit_->textCursor().anchor(); }
  QPoint PointOf(int position) const override {
    // Measured with a cursor of its own, so that asking for a point leaves the editor's caret and
    // selection as they are. Run asks for points before each step, and a moved caret would spoil
    // the comparison.
    QTextCursor cursor(edit_->document());
    cursor.setPosition(position);
    const QRect box = edit_->cursorRect(cursor);
    return {box.left() + 1, box.center().y()};
  }
  int TopShown() const override { return edit_->cursorForPosition({1, 1}).position(); }
  int BottomShown() const override {
    // The last pixel is at width - 1, so width - 2 lies one pixel inside the corner, matching the
    // {1, 1} of TopShown.
    const QSize size = edit_->viewport()->size();
    return edit_->cursorForPosition({size.width() - 2, size.height() - 2}).position();
  }

 private:
  QPlainTextEdit* edit_;
};

// The texts every sequence runs over.
struct NamedText {
  const char* name;
  QString text;
};

QList<NamedText> Texts() {
  return {
      {"ascii words and punctuation", "The quick brown fox, jumps over (the) lazy dog. Again!"},
      {"numbers", "pi is 3.14 and e 2.71828; 1,000,000 at 10:30 or -42"},
      {"chinese with spaces", u"中文 字詞 測試 輸出 請按"_qs},
      {"chinese without spaces", u"請直接在要作修改的格子上按一下滑鼠左鍵"_qs},
      {"mixed scripts", u"中文字 abc 測試 def，English與中文。Ελληνικά кириллица"_qs},
      {"emoji and combining marks",
       u"👍🏽 ok 👨‍👩‍👧 e\u0301te\u0301 n\u0303o 🇹🇼 a\u0308\u0301b"_qs},
      {"empty lines", "first\n\n\nsecond line\n\nlast\n"},
      {"several lines", "alpha beta gamma\ndelta epsilon\nzeta eta theta iota\nkappa"},
      {"a paragraph that wraps",
       "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
       "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
       "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure "
       "dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. "
       "Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt "
       "mollit anim id est laborum.\nshort\n"},
      {"numbered words that wrap",
       [] {
         // Words 100 to 189, each eight units with its space, make 720 units, or 719 once the last
         // space is trimmed. It is one paragraph with letters running straight into digits, which
         // must not become a place to break a row or stop a word.
         QString words;
         for (int word = 100; word < 190; ++word) words += QStringLiteral("word%1 ").arg(word);
         return words.trimmed();
       }()},
      {"chinese that wraps",
       u"請直接在要作修改的格子上按一下滑鼠左鍵，在此輸入運算符號。"_qs.repeated(6)},
      {"many rows",
       QString("row of the list %1\n").repeated(1).arg(0) +
           [] {
             // With the row numbered 0 before it this gives 60 rows. The final newline leaves an
             // empty row after them, so Ctrl+End lands on a row with no characters.
             QString rows;
             for (int row = 1; row < 60; ++row) {
               rows += QStringLiteral("row %1 of the list, long enough to be seen\n").arg(row);
             }
             return rows;
           }()},
  };
}

// One step: a key (with its modifiers), typed text, or a mouse gesture.
struct Step {
  // Describe prints the mouse gestures by their number in this list, so the order shows in failure
  // messages: "gesture 6" is Drag. Reordering changes those messages but no behaviour.
  enum Kind {
    Key,
    Type,
    Click,
    ShiftClick,
    DoubleClick,
    TripleClick,
    Drag,
    DoubleDrag,
    TripleDrag,
    Wheel
  };
  Kind kind = Key;
  QKeyCombination key{};
  QString text;
  // Gestures: positions as percentages of the text's length; the wheel: notches and modifiers.
  int from = 0;
  // Not every gesture reads both ends. A click, double click or triple click uses only `from`, and
  // a shift click only `to`, since its other end is the anchor already there: in "<shift 0 70>"
  // the 0 is just a placeholder.
  int to = 0;
  // Run reads these for the wheel alone. A key carries its modifiers inside `key`, and a shift
  // click adds Shift by itself.
  Qt::KeyboardModifiers modifiers{};
};

// "{Ctrl+Right}" is a key, "<drag 10 60>" a gesture (positions in percent of the text), any
// other character typed as it stands (a surrogate pair as one character).
QList<Step> Steps(const QString& script) {
  QList<Step> steps;
  for (qsizetype at = 0; at < script.size();) {
    if (script[at] == u'{') {
      // Each opening bracket needs its closing one, because the end found here also decides where
      // reading goes on. It follows that a script cannot type "{" or "<" as text.
      const qsizetype end = script.indexOf(u'}', at);
      Step step;
      step.kind = Step::Key;
      // For "{Ctrl+Right}" the brackets are cut off and "Ctrl+Right" is parsed as a shortcut. A
      // sequence can hold several combinations, and a step takes just the first.
      step.key = QKeySequence::fromString(script.mid(at + 1, end - at - 1))[0];
      steps << step;
      at = end + 1;
    } else if (script[at] == u'<') {
      const qsizetype end = script.indexOf(u'>', at);
      // "<drag 10 60>" becomes "drag", "10", "60". The first word has to be one of the names in
      // the table below, and the modifier words may stand anywhere after it.
      const QStringList words = script.mid(at + 1, end - at - 1).split(u' ');
      static const QHash<QString, Step::Kind> kinds{
          {"click", Step::Click},        {"shift", Step::ShiftClick}, {"double", Step::DoubleClick},
          {"triple", Step::TripleClick}, {"drag", Step::Drag},        {"ddrag", Step::DoubleDrag},
          {"tdrag", Step::TripleDrag},   {"wheel", Step::Wheel}};
      Step step;
      step.kind = kinds.value(words[0]);
      step.from = words.value(1).toInt();
      // A missing word, or one that is no number, gives 0. In "<wheel -1 ctrl>" the third word is
      // "ctrl", so `to` becomes 0, which does no harm as the wheel does not read it.
      step.to = words.value(2).toInt();
      if (words.contains("ctrl")) step.modifiers |= Qt::ControlModifier;
      if (words.contains("shift")) step.modifiers |= Qt::ShiftModifier;
      steps << step;
      at = end + 1;
    } else {
      // Characters outside the basic plane take two UTF-16 units and must arrive in one key event,
      // or half a character would be typed. An emoji with a skin tone is two such pairs, so it is
      // typed as two steps.
      const qsizetype length = script[at].isHighSurrogate() ? 2 : 1;
      Step step;
      step.kind = Step::Type;
      step.text = script.mid(at, length);
      steps << step;
      at += length;
    }
  }
  return steps;
}

// A position `percent` of the way from `first` to `last` in `text`, moved back to a character's
// start.
int PositionIn(const QString& text, int first, int last, int percent) {
  // Whole-number division rounds down: from 0 to 30 at 40 percent gives 12, and at 80 percent 24.
  // The clamp matters for the wheel, whose `from` holds notches: Run works out its points for
  // every step, and a value of -2 counts as 0 percent here.
  int position = first + (last - first) * std::clamp(percent, 0, 100) / 100;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  graphemes.setPosition(position);
  // A point inside a grapheme has no caret place of its own, so a position between "e" and its
  // combining accent goes back to before the "e". Position 0 has nothing before it and is left
  // alone.
  if (position > 0 && !graphemes.isAtBoundary()) position = int(graphemes.toPreviousBoundary());
  return position;
}

// Qt counts a wheel's turn in eighths of a degree, and a usual notch of 15 degrees is 120.
// Positive notches turn away from the user and scroll up, so the scripts use -1 to go down. The
// pixel delta stays empty, as with a plain mouse wheel.
void SendWheel(QWidget* widget, int notches, Qt::KeyboardModifiers modifiers) {
  const QPoint centre = widget->rect().center();
  QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, notches * 120),
                    Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

// Does one step on one side. Each side finds its points from its own text and view before any
// event is sent, so the same percentages name the same text positions even though the editors lay
// out in different widgets. If the views have drifted apart, the same step can reach different
// text.
void Run(Side& side, const Step& step) {
  QWidget* keys = side.Keys();
  QWidget* mouse = side.Mouse();
  const QString text = side.Text();
  // Gestures reach what is on screen.
  const int first = side.TopShown();
  const int last = side.BottomShown();
  const QPoint from = side.PointOf(PositionIn(text, first, last, step.from));
  const QPoint to = side.PointOf(PositionIn(text, first, last, step.to));
  // Finishes a drag that the caller has begun: the left button must already be down at `from`. The
  // pointer passes the midpoint first, so the editor sees the selection grow in two moves before
  // the release at `to`.
  const auto dragTo = [&] {
    QTest::mouseMove(mouse, (from + to) / 2);
    QTest::mouseMove(mouse, to);
    QTest::mouseRelease(mouse, Qt::LeftButton, {}, to);
  };
  switch (step.kind) {
    case Step::Key:
      QTest::keyClick(keys, step.key.key(), step.key.keyboardModifiers());
      break;
    case Step::Type: {
      // Sent as the platform sends a typed character, whatever its script.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, step.text);
      QApplication::sendEvent(keys, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, step.text);
      QApplication::sendEvent(keys, &release);
      break;
    }
    case Step::Click:
      QTest::mouseClick(mouse, Qt::LeftButton, {}, from);
      break;
    case Step::ShiftClick:
      // The selection runs from the anchor that earlier steps left to this point, so what it
      // covers depends on the steps before it.
      QTest::mouseClick(mouse, Qt::LeftButton, Qt::ShiftModifier, to);
      break;
    case Step::DoubleClick:
    case Step::DoubleDrag:
      // A plain click comes first, as it does when a user double-clicks. The release after the
      // double click is sent separately, which lets the drag form keep the button down and let go
      // at the other end.
      QTest::mouseClick(mouse, Qt::LeftButton, {}, from);
      QTest::mouseDClick(mouse, Qt::LeftButton, {}, from);
      if (step.kind == Step::DoubleDrag) {
        dragTo();
      } else {
        QTest::mouseRelease(mouse, Qt::LeftButton, {}, from);
      }
      break;
    case Step::TripleClick:
    case Step::TripleDrag:
      QTest::mouseClick(mouse, Qt::LeftButton, {}, from);
      QTest::mouseDClick(mouse, Qt::LeftButton, {}, from);
      QTest::mouseRelease(mouse, Qt::LeftButton, {}, from);
      // A press at the same point right after a double click makes it a triple click, so nothing
      // may be put between the two. The button then stays down for the drag form, or is released
      // at once.
      QTest::mousePress(mouse, Qt::LeftButton, {}, from);
      if (step.kind == Step::TripleDrag) {
        dragTo();
      } else {
        QTest::mouseRelease(mouse, Qt::LeftButton, {}, from);
      }
      break;
    case Step::Drag:
      QTest::mousePress(mouse, Qt::LeftButton, {}, from);
      dragTo();
      break;
    case Step::Wheel:
      SendWheel(mouse, step.from, step.modifiers);
      break;
  }
}

QString Describe(const Step& step) {
  switch (step.kind) {
    case Step::Key:
      return QKeySequence(step.key).toString();
    case Step::Type:
      return QStringLiteral("typing \"%1\"").arg(step.text);
    case Step::Wheel:
      return QStringLiteral("wheel %1").arg(step.from);
    // All the mouse gestures share this form, whether or not they use both ends: "<drag 10 60>"
    // reads "gesture 6 from 10% to 60%".
    default:
      return QStringLiteral("gesture %1 from %2% to %3%")
          .arg(step.kind)
          .arg(step.from)
          .arg(step.to);
  }
}

// What differs between the two after a step, or nothing.
QString Difference(const Side& memo, const Side& reference, bool compareView) {
  // Every kind of difference is collected before returning, so one message shows whether only the
  // caret went wrong or the text with it. The memo's value comes first and the reference's after
  // "against".
  QStringList differences;
  if (memo.Text() != reference.Text()) {
    // Passing both texts in one call fills the two places in a single pass. Chained calls would
    // also replace a "%2" that happened to stand in the first text.
    differences << QStringLiteral("text \"%1\" against \"%2\"").arg(memo.Text(), reference.Text());
  }
  if (memo.Caret() != reference.Caret() || memo.Anchor() != reference.Anchor()) {
    differences << QStringLiteral("anchor %1 caret %2 against anchor %3 caret %4")
                       .arg(memo.Anchor())
                       .arg(memo.Caret())
                       .arg(reference.Anchor())
                       .arg(reference.Caret());
  }
  // Only the top of the view is compared, and only where the caller asks for it. The other tests
  // accept a view that scrolled differently, as long as text, caret and anchor agree.
  if (compareView && memo.TopShown() != reference.TopShown()) {
    differences
        << QStringLiteral("view from %1 against %2").arg(memo.TopShown()).arg(reference.TopShown());
  }
  return differences.join(QStringLiteral("; "));
}

}  // namespace

// A designed window of the test's own, whose client area is sized to what the test puts in it.
class PairWindow : public TForm {
 public:
  using TForm::FitScrollRangeToControls;
  using TForm::TForm;
};

// QTest runs a slot ending in _data first to fill a table, then the slot of the same name once per
// row, with init before each run. Each row therefore starts with a new window and new editors, and
// no row can rely on what another left behind.
class ParityTest : public QObject {
  Q_OBJECT

 private:
  // Owned here and deleted by hand. The controls below are children in its client area and go with
  // it, so their pointers are good only until the next MakePair, which renews them all.
  PairWindow* window_ = nullptr;
  TMemo* memo_ = nullptr;
  QPlainTextEdit* reference_ = nullptr;
  QLineEdit* afterMemo_ = nullptr;
  QLineEdit* afterReference_ = nullptr;
  std::unique_ptr<MemoSide> memoSide_;
  std::unique_ptr<ReferenceSide> referenceSide_;

  // Each editor between two edit boxes in a window made as the main window is (its font, its
  // style sheet, its scrolled client area), the way the main window holds the output list.
  void MakePair() {
    delete window_;
    // With a height of 209 the memo covers 24 to 233, the box after it starts at 239, the next at
    // 269, the reference covers 293 to 502 and the last box starts at 508. The client height of
    // 538 leaves room for them all without scrolling.
    const int height = kDesignedSize.height();
    window_ = new PairWindow({.caption = "Parity",
                              .position = {0, 0},
                              .clientSize = {kDesignedSize.width() + 10, 2 * height + 120},
                              .color = TColor::clMenuHighlight,
                              .autoScroll = true});
    QWidget* client = window_->ClientArea();
    (new QLineEdit(client))->setGeometry(0, 0, 100, 19);
    memo_ = new TMemo(client, "Memo1", QRect(QPoint(0, 24), kDesignedSize), *Application);
    // By default Qt's focus chain follows the order in which widgets are made. This box must be
    // created right after the memo, and the later one right after the reference, for
    // tabMovesTheFocus to find the focus where it looks.
    afterMemo_ = new QLineEdit(client);
    afterMemo_->setGeometry(0, 30 + height, 100, 19);
    (new QLineEdit(client))->setGeometry(0, 60 + height, 100, 19);
    reference_ = new QPlainTextEdit(client);
    reference_->setGeometry(QRect(QPoint(0, 84 + height), kDesignedSize));
    // The frame takes part in the comparison: rowsWrapAsTheReferenceWrapsThem maps viewport points
    // to the editor's outer corner, so another frame width would shift every x and y and also
    // narrow the rows.
    reference_->setFrameStyle(QFrame::Box | QFrame::Plain);
    reference_->setLineWidth(1);
    // A scroll bar that appeared for long texts would take width from the viewport and wrap the
    // rows differently from the memo's.
    reference_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reference_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reference_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Breaks between words where it can and inside a word only when the word alone is wider than
    // the row.
    reference_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    reference_->setTabChangesFocus(true);
    afterReference_ = new QLineEdit(client);
    afterReference_->setGeometry(0, 90 + 2 * height, 100, 19);
    window_->FitScrollRangeToControls();
    window_->show();
    // A failed check returns from MakePair before the sides are renewed. As this runs inside init,
    // QTest then skips the test function, so the old sides are not used.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // Both draw what the main window's controls draw: the designed font, at its size.
    QCOMPARE(QFontInfo(memo_->font()).pixelSize(), DesignedFont().pixelSize());
    QCOMPARE(QFontInfo(reference_->font()).pixelSize(), DesignedFont().pixelSize());
    // A widget reports hasFocus only in the active window, so the focus test depends on this
    // having succeeded.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    memoSide_ = std::make_unique<MemoSide>(memo_);
    referenceSide_ = std::make_unique<ReferenceSide>(reference_);
  }

  void SetText(const QString& text) {
    memoSide_->SetText(text);
    referenceSide_->SetText(text);
  }

  // Runs `steps` on both, comparing after each; gives the first difference with the steps that
  // led to it, or nothing.
  QString FirstDifference(const QList<Step>& steps, bool compareView) {
    QStringList done;
    for (const Step& step : steps) {
      // Both sides finish a step before the next begins, and they share one clipboard. The
      // reference goes second, so after a copy step the clipboard holds what it copied, and that
      // is what both sides paste.
      Run(*memoSide_, step);
      Run(*referenceSide_, step);
      // Added before comparing, so the step that broke the match is itself in the list and the
      // list's size is its number, counted from 1.
      done << Describe(step);
      const QString difference = Difference(*memoSide_, *referenceSide_, compareView);
      // The difference first, then the steps that led to it, the latest last.
      if (!difference.isEmpty()) {
        return QStringLiteral("%1 at step %2, after %3")
            .arg(difference)
            .arg(done.size())
            .arg(done.mid(done.size() - 16).join(u", "));
      }
    }
    return {};
  }

  void RunAndExpectSame(const QList<Step>& steps) {
    const QString difference = FirstDifference(steps, false);
    // A failure here is recorded and returns from this helper alone. The test that called it goes
    // on with its next line.
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

 private slots:
  void initTestCase() { RecordErrorBoxes(); }

  void cleanupTestCase() {
    delete window_;
    window_ = nullptr;
  }

  // A fresh pair for each case: nothing of an earlier one to undo, no click to join.
  void init() { MakePair(); }

  // The rows a paragraph wraps into, character by character: every position on the same row
  // and at the same x in both.
  void rowsWrapAsTheReferenceWrapsThem_data() {
    QTest::addColumn<QString>("text");
    for (const NamedText& text : Texts()) QTest::newRow(text.name) << text.text;
  }

  void rowsWrapAsTheReferenceWrapsThem() {
    QFETCH(QString, text);
    SetText(text);
    QString difference;
    for (int position = 0; position <= text.size() && difference.isEmpty(); ++position) {
      // The middle of a surrogate pair is no caret position. The end of the text has no character
      // of its own, so the last one is looked at instead, which needs a text that is not empty.
      if (text[std::min<qsizetype>(position, text.size() - 1)].isLowSurrogate()) continue;
      const QPoint ours = memoSide_->PointOf(position);
      const QPoint theirs =
          reference_->viewport()->mapTo(reference_, referenceSide_->PointOf(position));
      // Positions are visited in reading order, so once one lies below the viewport the later ones
      // do too. Rows out of sight are not compared, however long the text is.
      if (theirs.y() > reference_->viewport()->height()) break;
      // Rows must match exactly in height, while x may be one pixel off, which allows for rounding
      // of fractional glyph widths.
      if (ours.y() == theirs.y() && std::abs(ours.x() - theirs.x()) <= 1) continue;
      difference = QStringLiteral("position %1 at %2,%3 against %4,%5")
                       .arg(position)
                       .arg(ours.x())
                       .arg(ours.y())
                       .arg(theirs.x())
                       .arg(theirs.y());
    }
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // Paragraphs of random words, with pairs that the font kerns, numbers and other scripts.
  void rowsOfRandomParagraphs_data() {
    QTest::addColumn<QString>("text");
    static const char* const kWords[] = {
        "AVAWAY",
        "Type",
        "To",
        "Wave",
        "LTA",
        "office",
        "yard",
        "12345",
        "3.14",
        "-42",
        "(round)",
        "\"quoted\"",
        "VA.",
        "Tokyo,",
        "中文",
        "請直接在要作修改的格子上",
        "。",
        "кириллица",
        "Ελληνικά",
        "👍🏽",
        "e\u0301te\u0301",
        "x",
        "iiiiiiii",
        "WWWW",
        "fj",
    };
    for (int seed = 1; seed <= 12; ++seed) {
      // The engine's numbers are fixed by the C++ standard, so a seed repeats from run to run. The
      // mapping done by the distribution is not, and another standard library may build other
      // paragraphs from the same seed.
      std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
      std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
      QString text;
      while (text.size() < 2000) {
        text += QString(kWords[pick(random)]);
        // About one gap in seven is two spaces wide, which tests how a row ends when more than one
        // space falls at the break. The draw also advances the engine, so removing it would change
        // all the words after it.
        text += random() % 7 == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
      }
      QTest::addRow("seed %d", seed) << text;
    }
  }

  // QFETCH in the borrowed body reads the row of the test now running. This works because both
  // tables name their column "text".
  void rowsOfRandomParagraphs() { rowsWrapAsTheReferenceWrapsThem(); }

  void sequences_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("script");
    const struct {
      const char* name;
      const char* script;
    } scripts[] = {
        {"characters",
         "{Right}{Right}{Right}{Right}{Left}{Shift+Right}{Shift+Right}{Left}"
         "{Shift+Left}{Right}{End}{Right}{Left}{Home}{Left}"},
        {"words forward",
         "{Ctrl+Right}{Ctrl+Right}{Ctrl+Right}{Ctrl+Right}{Ctrl+Right}"
         "{Ctrl+Right}{Ctrl+Right}{Ctrl+Right}{Ctrl+Right}{Ctrl+Right}"},
        {"words backward",
         "{Ctrl+End}{Ctrl+Left}{Ctrl+Left}{Ctrl+Left}{Ctrl+Left}{Ctrl+Left}"
         "{Ctrl+Left}{Ctrl+Left}{Ctrl+Left}{Ctrl+Left}{Ctrl+Left}"},
        {"selecting words",
         "{Ctrl+Shift+Right}{Ctrl+Shift+Right}{Ctrl+Shift+Right}"
         "{Ctrl+Shift+Left}{Right}{Ctrl+Shift+Left}{Ctrl+Shift+Left}{Left}"},
        {"rows",
         "{Down}{Down}{Down}{End}{Up}{Up}{Home}{Down}{Shift+Down}{Shift+Down}"
         "{Shift+Up}{Shift+End}{Shift+Home}{Up}"},
        {"the last row", "{Ctrl+End}{Up}{Shift+Down}{Shift+Down}{Down}{Shift+Up}{Shift+Up}"},
        {"the first row", "{Right}{Shift+Up}{Shift+Up}{Up}"},
        {"the whole text",
         "{Ctrl+End}{Ctrl+Home}{Ctrl+Shift+End}{Right}{Ctrl+Shift+Home}{Left}"
         "{Ctrl+A}"},
        {"pages", "{PgDown}{PgDown}{PgUp}{Shift+PgDown}{Shift+PgUp}{PgUp}"},
        {"deleting words",
         "{Ctrl+Delete}{Ctrl+Delete}{Ctrl+Right}{Ctrl+Delete}{Ctrl+End}"
         "{Ctrl+Backspace}{Ctrl+Backspace}{Ctrl+Left}{Ctrl+Backspace}"},
        {"deleting characters",
         "{Right}{Right}{Delete}{Delete}{Backspace}{Ctrl+End}{Backspace}"
         "{Backspace}{Backspace}{Ctrl+Home}{Delete}"},
        {"typing and undo",
         "qq{Return}new{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}{Ctrl+Shift+Z}{Ctrl+Shift+Z}"
         "{Ctrl+Z}"},
        {"undo of deletions",
         "{Ctrl+End}{Backspace}{Backspace}{Left}{Delete}{Ctrl+Z}{Ctrl+Z}"
         "{Ctrl+Z}{Ctrl+Shift+Z}"},
        {"typing other scripts", "中文👍🏽{Left}{Backspace}é{Return}{Ctrl+Z}{Ctrl+Z}"},
        {"typing over a selection", "{Shift+End}x{Ctrl+Z}{Ctrl+A}{Backspace}{Ctrl+Z}"},
        {"typing on over a selection",
         "{Shift+End}xy z{Ctrl+Z}{Ctrl+Shift+Z}{Ctrl+Z}{Ctrl+Z}{Ctrl+Shift+Z}"},
        {"typing after a paste",
         "{Ctrl+Shift+Right}{Ctrl+C}{Ctrl+End}{Ctrl+V}ab{Ctrl+Z}{Ctrl+Z}{Ctrl+Shift+Z}"},
        {"typing after pasted lines",
         "{Shift+Down}{Ctrl+C}{Ctrl+End}{Ctrl+V}ab{Ctrl+Z}{Ctrl+Z}{Ctrl+Shift+Z}"},
        {"deleting on after a selection",
         "{Ctrl+Shift+Right}{Backspace}{Backspace}{Delete}{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}"},
        {"deleting words then characters",
         "{Ctrl+End}{Ctrl+Backspace}{Backspace}{Backspace}{Ctrl+Z}{Ctrl+Z}{Ctrl+Backspace}"
         "{Ctrl+Backspace}{Ctrl+Z}"},
        {"typing after moving back", "ab{Left}{Right}c{Left}{Left}d{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}"},
        {"deleting after typing", "ab{Backspace}c{Delete}{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}"},
        {"enter and backspace", "{Ctrl+Right}{Return}{Return}{Backspace}{Shift+Return}"},
        {"clipboard",
         "{Ctrl+Shift+Right}{Ctrl+C}{Ctrl+End}{Ctrl+V}{Ctrl+Home}{Shift+Down}"
         "{Ctrl+X}{Ctrl+V}{Ctrl+V}{Ctrl+Z}"},
        {"click", "<click 30><click 75><click 0><click 100>"},
        {"shift click", "<click 20><shift 0 70><shift 0 5>"},
        {"drag", "<drag 10 60><drag 70 20><drag 50 50>"},
        {"double click", "<double 8><double 35><double 60><double 100>"},
        {"double click and drag", "<ddrag 10 55><ddrag 60 15>"},
        {"triple click", "<triple 10><triple 50><triple 100>"},
        {"triple click and drag", "<tdrag 5 80><tdrag 90 40>"},
        {"click then keys", "<click 40>{Ctrl+Right}{Shift+Down}<double 20>{Shift+Right}"},
    };
    // Every script runs over every text: 12 texts and 32 scripts make 384 rows. The scripts are
    // therefore written without knowing the text, and on a short one many keys meet its ends,
    // which is part of what is compared.
    for (const NamedText& text : Texts()) {
      for (const auto& script : scripts) {
        QTest::addRow("%s: %s", text.name, script.name) << text.text << QString(script.script);
      }
    }
  }

  void sequences() {
    QFETCH(QString, text);
    QFETCH(QString, script);
    SetText(text);
    const QString difference = FirstDifference(Steps(script), false);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // Where the view scrolls to: the pages and the wheel, with and without Ctrl or Shift.
  void scrolling_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("page down from the top") << "{PgDown}";
    QTest::newRow("pages down and up") << "{PgDown}{PgDown}{PgUp}";
    QTest::newRow("the end and a page up") << "{Ctrl+End}{PgUp}{PgUp}";
    QTest::newRow("the wheel") << "<wheel -1><wheel -2><wheel 1>";
    QTest::newRow("ctrl wheel") << "<wheel -1 ctrl><wheel -1 ctrl><wheel 1 ctrl>";
    QTest::newRow("shift wheel") << "<wheel -1 shift><wheel 1 shift>";
    QTest::newRow("pages of a selection") << "{Down}{Shift+PgDown}{Shift+PgDown}{Shift+PgUp}{PgUp}";
    QTest::newRow("the last page") << "{Ctrl+End}{PgDown}{Shift+PgUp}{PgDown}{PgDown}";
    QTest::newRow("a page from the middle")
        << "{Down}{Down}{Down}{PgDown}{Up}{PgDown}{PgUp}{PgUp}{PgUp}";
    // A click shows its row whole; the double click after it leaves the view where it is, and the
    // third click selects the line the double click was in.
    QTest::newRow("a double click on the last row shown") << "<double 100><double 100>";
    QTest::newRow("a triple click on the last row shown") << "<triple 100><triple 100>";
  }

  void scrolling() {
    QFETCH(QString, script);
    QString rows;
    // Short rows that do not wrap, and far more of them than the view can hold, so each page and
    // wheel step has room to move and a view off by one row shows as a different top position.
    for (int row = 0; row < 80; ++row) rows += QStringLiteral("row %1\n").arg(row);
    SetText(rows);
    const QString difference = FirstDifference(Steps(script), true);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // A walk of random keys and clicks over each text, the same for every run.
  void randomWalk_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seed");
    int seed = 1;
    // The seed is the text's place in the list, starting at 1. A text added in the middle gives
    // every later one a different walk; added at the end, it leaves the others as they were.
    for (const NamedText& text : Texts()) QTest::newRow(text.name) << text.text << seed++;
  }

  void randomWalk() {
    QFETCH(QString, text);
    QFETCH(int, seed);
    static const char* const kScripts[] = {
        "{Left}",
        "{Right}",
        "{Up}",
        "{Down}",
        "{Home}",
        "{End}",
        "{Ctrl+Left}",
        "{Ctrl+Right}",
        "{Shift+Left}",
        "{Shift+Right}",
        "{Shift+Up}",
        "{Shift+Down}",
        "{Shift+Home}",
        "{Shift+End}",
        "{Ctrl+Shift+Left}",
        "{Ctrl+Shift+Right}",
        "{Ctrl+Home}",
        "{Ctrl+End}",
        "{PgDown}",
        "{PgUp}",
        "{Backspace}",
        "{Delete}",
        "{Ctrl+Backspace}",
        "{Ctrl+Delete}",
        "{Return}",
        "{Ctrl+Z}",
        "{Ctrl+Shift+Z}",
        "{Ctrl+A}",
        "a",
        " ",
        ".",
        "中",
        "👍",
        "<click 25>",
        "<click 80>",
        "<double 50>",
    };
    SetText(text);
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kScripts) - 1);
    constexpr int kSteps = 150;
    QList<Step> steps;
    // The whole walk is drawn before anything runs, so it cannot depend on how the editors behave.
    // Each entry stands for one step, giving 150 in all, and an entry that held several would make
    // the walk longer.
    for (int step = 0; step < kSteps; ++step) steps << Steps(QString(kScripts[pick(random)]));
    const QString difference = FirstDifference(steps, false);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // Text dragged in from another program goes in where it is dropped, in both.
  void dropsFromOtherPrograms_data() {
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("selected");
    QTest::newRow("a word in the middle") << "inserted " << 40 << false;
    QTest::newRow("lines at the start") << "one\ntwo\n" << 0 << false;
    QTest::newRow("chinese at the end") << u"中文字詞"_qs << 100 << false;
    QTest::newRow("beside a selection") << "x" << 80 << true;
  }

  void dropsFromOtherPrograms() {
    QFETCH(QString, dropped);
    QFETCH(int, percent);
    QFETCH(bool, selected);
    SetText("alpha beta gamma\ndelta epsilon");
    // Selects the first word from position 0. The drop at 80 percent, position 24 when all 30
    // units are shown, falls outside it, in the second line.
    if (selected) RunAndExpectSame(Steps("{Ctrl+Shift+Right}"));
    for (Side* side :
         {static_cast<Side*>(memoSide_.get()), static_cast<Side*>(referenceSide_.get())}) {
      const QString text = side->Text();
      const QPoint at =
          side->PointOf(PositionIn(text, side->TopShown(), side->BottomShown(), percent));
      // The events only point to this data, so it has to outlive all three of them. Each side gets
      // its own.
      QMimeData data;
      data.setText(dropped);
      // A drop is offered in this order: enter, move, drop. Each answer is checked on its own,
      // since a real drag would not deliver the drop to a widget that had refused the earlier
      // ones.
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(side->Mouse(), &enter);
      QVERIFY(enter.isAccepted());
      QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(side->Mouse(), &move);
      QVERIFY(move.isAccepted());
      QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(side->Mouse(), &drop);
      QVERIFY(drop.isAccepted());
    }
    QVERIFY2(Difference(*memoSide_, *referenceSide_, false).isEmpty(),
             qPrintable(Difference(*memoSide_, *referenceSide_, false)));
    // One undo takes the drop back.
    for (Side* side :
         {static_cast<Side*>(memoSide_.get()), static_cast<Side*>(referenceSide_.get())}) {
      Run(*side, Steps("{Ctrl+Z}").front());
      // Compared with the starting text itself and not with the other side, so two editors that
      // undid the drop in the same wrong way would still fail.
      QCOMPARE(side->Text(), QString("alpha beta gamma\ndelta epsilon"));
    }
  }

  // The selection dragged elsewhere in the same editor: moved, or copied with Ctrl.
  void dragsWithin_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("copy");
    QTest::newRow("moved forward") << 80 << false;
    QTest::newRow("moved back") << 0 << false;
    QTest::newRow("copied with ctrl") << 60 << true;
  }

  void dragsWithin() {
    QFETCH(int, percent);
    QFETCH(bool, copy);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
      QSKIP("The offscreen platform drags nothing; the X session runs this");
    }
    SetText("alpha beta gamma\ndelta epsilon");
    RunAndExpectSame(Steps("{Ctrl+Right}{Ctrl+Shift+Right}"));
    for (Side* side :
         {static_cast<Side*>(memoSide_.get()), static_cast<Side*>(referenceSide_.get())}) {
      QWidget* mouse = side->Mouse();
      // The selection was made to the right, so the anchor is its left end and two units on is
      // inside it. A press there can begin a drag of the selected text, where a press outside
      // would start a new selection.
      const QPoint from = side->PointOf(side->Anchor() + 2);
      const QPoint to =
          side->PointOf(PositionIn(side->Text(), side->TopShown(), side->BottomShown(), percent));
      // These events go to the native window, not to the widget, so that they pass through the
      // same handling as the pointer during a drag. Points are therefore taken to the screen and
      // back into the window's coordinates.
      QWindow* window = mouse->window()->windowHandle();
      const auto inWindow = [&](QPoint point) {
        return window->mapFromGlobal(mouse->mapToGlobal(point));
      };
      const Qt::KeyboardModifiers modifiers = copy ? Qt::ControlModifier : Qt::NoModifier;
      bool dropped = false;
      // The drag runs a loop of its own; the pointer moves and lets go from inside it.
      QTimer::singleShot(50, [&] {
        QTest::mouseMove(window, inWindow(to + QPoint(1, 0)));
        QTest::mouseMove(window, inWindow(to));
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, inWindow(to));
        dropped = true;
      });
      QTest::mousePress(window, Qt::LeftButton, modifiers, inWindow(from));
      // Moves just past the toolkit's drag distance. A shorter move would still count as a click
      // and no drag would start.
      QTest::mouseMove(window, inWindow(from + QPoint(QApplication::startDragDistance() + 2, 0)));
      QTRY_VERIFY_WITH_TIMEOUT(dropped, 5000);
    }
    const QString difference = Difference(*memoSide_, *referenceSide_, false);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Two editors that both ignored the drag would agree with each other, so this makes sure that
    // something moved.
    QVERIFY(memo_->toPlainText() != "alpha beta gamma\ndelta epsilon");
  }

  // Tab and Shift+Tab move the focus on and back, in both, and type nothing.
  void tabMovesTheFocus() {
    SetText("ab");
    for (QWidget* editor : {static_cast<QWidget*>(memo_), static_cast<QWidget*>(reference_)}) {
      editor->setFocus();
      QTRY_VERIFY(editor->hasFocus());
      QTest::keyClick(editor, Qt::Key_Tab);
      // The box made right after each editor is the next stop for Tab. Waiting for the focus to
      // arrive also ensures that the next key is sent from there.
      QWidget* next = editor == memo_ ? afterMemo_ : afterReference_;
      QTRY_VERIFY(next->hasFocus());
      // Qt reports Shift+Tab as the key Backtab with Shift held, not as Tab with a modifier.
      QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
      QTRY_VERIFY(editor->hasFocus());
    }
    QCOMPARE(memo_->toPlainText(), reference_->toPlainText());
  }
};

SERIESGEN_UI_TEST_MAIN(ParityTest)

#include "parity_test.moc"
