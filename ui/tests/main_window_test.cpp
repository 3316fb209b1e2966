// The main window driven through its real controls: layout, the road of one series, cell
// selection by mouse, and what the buttons do.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"
#include "ui/toolkit/form.h"

namespace {

// Clears the field first, then sends key events one character at a time, so the text passes
// through the control's own input handling as a user's typing would. Clearing matters for Edit19
// to Edit21, which start with prompts that would otherwise stay in front of the typed text.
void TypeInto(QLineEdit* field, const QString& text) {
  field->clear();
  QTest::keyClicks(field, text);
}

// The designed controls of a window in focus-chain order, starting from `first`.
QStringList TabOrder(QWidget* first, const QStringList& names) {
  QStringList order;
  QWidget* widget = first;
  do {
    // Qt's focus chain is a ring that also runs through helper widgets such as viewports, so names
    // outside the list are skipped and a repeated name counts once. The loop ends on returning to
    // `first`; a control missing from the ring just makes the result shorter.
    if (names.contains(widget->objectName()) && !order.contains(widget->objectName())) {
      order << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != first);
  return order;
}

// The initial text of Edit19. It is not an integer, so starting a series before a cell has been
// selected gives an error that quotes it.
const QString kStartPrompt = "請直接在要作修改的格子上按一下滑鼠左鍵";

// A line of words that takes several rows of the memo.
std::string Words() {
  // Gives "word0 word7 word14" and so on up to "word413", with a single space between words. A row
  // wrapped at a word boundary therefore begins with "word" just after a space, which
  // megabyteTexts relies on.
  std::string line;
  for (int word = 0; word < 60; ++word)
    line += (word ? " word" : "word") + std::to_string(word * 7);
  return line;
}

// The box around the dark pixels of `picture` that lie at least `inset` pixels inside its edges:
// text drawn black, with the control's frame and caret left out.
QRect InkBounds(const QImage& picture, int inset) {
  QRect ink;
  for (int y = inset; y < picture.height() - inset; ++y) {
    for (int x = inset; x < picture.width() - inset; ++x) {
      // Uniting with a null rectangle gives the other one, so the first dark pixel starts the box
      // and later ones stretch it. A picture without ink returns a null rectangle of width 0.
      // Lighter edge pixels, with a grey of 192 or more, do not count.
      if (qGray(picture.pixel(x, y)) < 192) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

// The rows of `picture` that hold dark pixels, as the first row of each run of them.
std::vector<int> InkRowStarts(const QImage& picture, int inset) {
  std::vector<int> starts;
  bool inInk = false;
  for (int y = inset; y < picture.height() - inset; ++y) {
    bool dark = false;
    for (int x = inset; x < picture.width() - inset && !dark; ++x) {
      dark = qGray(picture.pixel(x, y)) < 192;
    }
    // Only the step from a light row to a dark one is recorded: ink in rows 4 to 11 and 17 to 24
    // gives {4, 17}. Text must have no blank row inside its glyphs, or one line would count as two
    // runs.
    if (dark && !inInk) starts.push_back(y);
    inInk = dark;
  }
  return starts;
}

// What the screen shows of `control` in its window: the platform's own copy of the window where
// it has one, else the widget's rendering.
QImage AsShown(QWidget* control) {
  QWidget* window = control->window();
  // grabWindow takes coordinates relative to the window, so the control's own origin is translated
  // first.
  const QPoint at = control->mapTo(window, QPoint());
  QPixmap shown;
  if (QScreen* screen = window->screen()) {
    shown =
        screen->grabWindow(window->winId(), at.x(), at.y(), control->width(), control->height());
  }
  // A platform that cannot copy the window returns a null pixmap, whose size of 0 by 0 fails this
  // comparison as well, so one test covers both a missing and a wrongly sized copy.
  if (shown.size() != control->size()) shown = control->grab();
  return shown.toImage();
}

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. init and cleanup surround each run, so each row starts with new windows.
// The tests drive the global forms through mouse and key events, then read back the controls, the
// selection flags, the memorized texts and the recorded error boxes.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Points to the list that RecordErrorBoxes returns and is not owned here. init sets it anew
  // before each run.
  std::vector<ErrorBox>* boxes_ = nullptr;

  // The worked example typed in: ITEM, 5, -A memorized, cell 2 selected, "+" by 3, count 3.
  void EnterWorkedExample() {
    QTest::keyClicks(Form1->Edit1, "ITEM");
    QTest::keyClicks(Form1->Edit2, "5");
    QTest::keyClicks(Form1->Edit3, "-A");
    // Memorizing comes after the three cells are filled, so cell 2 is stored as "5" along with the
    // text around it.
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    // The press copies "5" into Edit19 as the start value and flags cell 2 as the place where the
    // numbers will go.
    QTest::mouseClick(Form1->Edit2, Qt::LeftButton);
    TypeInto(Form1->Edit20, "+");
    TypeInto(Form1->Edit21, "3");
    // Opens Form2, where the count is entered; its own button hides it again. The numbers that
    // follow are 5+3=8, 11 and 14.
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    QTest::keyClicks(Form2->Edit1, "3");
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
  }

 private slots:
  void init() {
    // A failed QVERIFY leaves init before boxes_ is set. Qt Test then does not run the test
    // function, so no test body works with windows that did not start.
    QVERIFY(StartWindows());
    boxes_ = &RecordErrorBoxes();
  }

  // Runs even when a check has returned early from the test, so one failure does not leave its
  // windows to the next test.
  void cleanup() { EndWindows(); }

  void window() {
    QCOMPARE(Form1->windowTitle(), QString("Form1"));
    QCOMPARE(Form1->pos(), QPoint(192, 107));
    QCOMPARE(Form1->size(), QSize(728, 377));
    QVERIFY(Form1->windowFlags() & Qt::Window);
    QVERIFY(!(Form1->windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(Form1->ClientArea()->palette().color(QPalette::Window),
             SystemColor(TColor::clMenuHighlight));
    // The background shows between the controls and beyond their right edge.
    const QImage picture = Form1->grab().toImage();
    // Row one of the fields ends at y 26 and row two starts at 40, so y 33 lies in the gap. The
    // rightmost controls end at x 720, which leaves 725 bare in a window 728 wide.
    QCOMPARE(picture.pixel(60, 33), SystemColor(TColor::clMenuHighlight).rgb());
    QCOMPARE(picture.pixel(725, 50), SystemColor(TColor::clMenuHighlight).rgb());
    QCOMPARE(Form1->font().pixelSize(), 11);
    QVERIFY(!Form1->windowIcon().isNull());
    // On first activation the keyboard focus goes to the first control in tab order.
    Form1->activateWindow();
    // Activation reaches the window through the event loop, so the check is retried for a while
    // instead of made once. The cast gives both sides the same pointer type, which QCOMPARE needs.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit1));
    // The template row starts with no selected cell.
    QCOMPARE(Flags(), QString(18, QLatin1Char('0')));
  }

  // Every control draws the designed font: the text as the screen shows it is as wide as the
  // font's own metrics say at 11 pixels (a size larger adds a pixel every dozen).
  void designedFontAsDrawn_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    const QString words = "hello world foo.bar 3.14 end";
    QTest::newRow("cell") << "Form1"
                          << "Edit1"
                          << "XXXXXXXXXX";
    QTest::newRow("start field") << "Form1"
                                 << "Edit19" << words;
    QTest::newRow("output list") << "Form1"
                                 << "Memo1" << words;
    QTest::newRow("button caption") << "Form1"
                                    << "Button6"
                                    << "結束程式";
    QTest::newRow("count field") << "Form2"
                                 << "Edit1" << words;
  }

  void designedFontAsDrawn() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, text);
    // Both branches need a common type, so Form1 is cast to the base class and Form2 follows by
    // conversion.
    TForm* form = window == "Form1" ? static_cast<TForm*>(Form1) : Form2;
    if (form == Form2) {
      QTest::mouseClick(Form1->Button2, Qt::LeftButton);
      // The drawing is read from the screen where possible, so Form2 must really be exposed before
      // its field is measured.
      QVERIFY(QTest::qWaitForWindowExposed(Form2));
    }
    auto* shown = form->findChild<QWidget*>(control);
    QVERIFY(shown);
    if (auto* edit = qobject_cast<QLineEdit*>(shown)) {
      edit->setText(text);
      // setText leaves the cursor at the end, which can scroll a long text to the left. Position 0
      // brings its beginning back into view.
      edit->setCursorPosition(0);
    } else if (shown == Form1->Memo1) {
      Form1->Memo1->AppendLine(text.toStdString());
    }
    // No caret and no focus frame among the glyphs.
    shown->clearFocus();
    // Lets the pending repaint happen, since a copy of the window shows only what has already been
    // painted.
    QCoreApplication::processEvents();
    const QRect ink = InkBounds(AsShown(shown), 2);
    // The tight rectangle covers the ink alone, as InkBounds does; an advance width would add the
    // blank space beside the glyphs.
    const QRect designed = QFontMetrics(DesignedFont()).tightBoundingRect(text);
    // One pixel is left for soft glyph edges that fall on either side of the grey limit. A wrong
    // size goes well past it: text 66 pixels wide at size 11 comes to about 72 at size 12.
    QVERIFY2(std::abs(ink.width() - designed.width()) <= 1,
             qPrintable(QStringLiteral("%1 px drawn, %2 px at the designed font")
                            .arg(ink.width())
                            .arg(designed.width())));
    QVERIFY(std::abs(ink.height() - designed.height()) <= 1);
  }

  // The edit boxes' menus keep the application's font, as the system's menus do.
  void anEditBoxMenuKeepsTheApplicationFont() {
    // The caller owns the menu that Qt creates here, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(Form1->Edit1->createStandardContextMenu());
    // A widget normally gets its final font when first shown. This menu is never shown, so it is
    // polished by hand before its font is read.
    menu->ensurePolished();
    QCOMPARE(QFontInfo(menu->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
  }

  // Lines of the output list stand as far apart as the designed font's text height.
  void designedLineSpacingAsDrawn() {
    QCOMPARE(QFontMetrics(DesignedFont()).lineSpacing(), 13);
    // An X has ink in each of its rows, so three lines give exactly three runs.
    for (int line = 0; line < 3; ++line) Form1->Memo1->AppendLine("X");
    Form1->Memo1->clearFocus();
    QCoreApplication::processEvents();
    const std::vector<int> rows = InkRowStarts(AsShown(Form1->Memo1), 2);
    // QCOMPARE returns on failure, so this check also keeps the indexes below within range.
    QCOMPARE(rows.size(), std::size_t{3});
    QCOMPARE(rows[1] - rows[0], 13);
    QCOMPARE(rows[2] - rows[1], 13);
  }

  void layout_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("text");
    const QString none;
    // Name, kind, bounds and initial text of every control, in tab order.
    const struct {
      const char* name;
      const char* kind;
      // Relative to the client area. Neighbouring fields overlap so that their borders coincide:
      // Edit1 covers x 0 to 120 and Edit2 starts at 120.
      QRect bounds;
      QString text;
    } controls[] = {
        {"Edit1", "TEdit", {0, 8, 121, 19}, none},
        {"Edit3", "TEdit", {240, 8, 121, 19}, none},
        {"Edit4", "TEdit", {360, 8, 121, 19}, none},
        {"Edit5", "TEdit", {480, 8, 121, 19}, none},
        {"Edit6", "TEdit", {599, 8, 121, 19}, none},
        {"Edit7", "TEdit", {0, 40, 121, 19}, none},
        {"Edit8", "TEdit", {120, 40, 121, 19}, none},
        {"Edit9", "TEdit", {240, 40, 121, 19}, none},
        {"Edit10", "TEdit", {360, 40, 121, 19}, none},
        {"Edit11", "TEdit", {480, 40, 121, 19}, none},
        {"Edit12", "TEdit", {599, 40, 121, 19}, none},
        {"Edit13", "TEdit", {0, 72, 121, 19}, none},
        {"Edit14", "TEdit", {120, 72, 121, 19}, none},
        {"Edit16", "TEdit", {360, 72, 121, 19}, none},
        {"Edit17", "TEdit", {480, 72, 121, 19}, none},
        {"Edit18", "TEdit", {599, 72, 121, 19}, none},
        {"Button1", "TButton", {0, 104, 129, 25}, "記憶"},
        {"Edit2", "TEdit", {120, 8, 121, 19}, none},
        {"Edit15", "TEdit", {240, 72, 121, 19}, none},
        {"Memo1", "TMemo", {0, 168, 721, 209}, none},
        {"Button2", "TButton", {152, 104, 129, 25}, "設定輸出倍數"},
        {"Button4", "TButton", {296, 104, 129, 25}, "輸出"},
        {"Button5", "TButton", {448, 104, 129, 25}, "儲存"},
        {"Button6", "TButton", {592, 104, 129, 25}, "結束程式"},
        {"Edit19", "TEdit", {0, 144, 313, 19}, kStartPrompt},
        {"Edit20", "TEdit", {320, 144, 209, 19}, "在此輸入運算符號"},
        {"Edit21", "TEdit", {536, 144, 185, 19}, "此輸入值"},
    };
    for (const auto& control : controls) {
      // The row's tag is the control's object name; layout() reads it back to find the control.
      QTest::newRow(control.name) << control.kind << control.bounds << control.text;
    }
  }

  void layout() {
    QFETCH(QString, kind);
    QFETCH(QRect, bounds);
    QFETCH(QString, text);
    const QString name = QTest::currentDataTag();
    // Direct children only, because geometry() is relative to the parent and the expected bounds
    // are relative to the client area.
    auto* control = Form1->ClientArea()->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->geometry(), bounds);
    QVERIFY(control->isEnabled());
    QVERIFY(control->focusPolicy() & Qt::TabFocus);
    if (kind == "TEdit") {
      auto* edit = dynamic_cast<TEdit*>(control);
      QVERIFY(edit);
      QCOMPARE(edit->text(), text);
      QVERIFY(!edit->isReadOnly());
      QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    } else if (kind == "TButton") {
      auto* button = dynamic_cast<TButton*>(control);
      QVERIFY(button);
      QCOMPARE(button->text(), text);
      // A default button could be clicked by Enter pressed in a field; enterInAFieldClicksNoButton
      // checks the behaviour itself.
      QVERIFY(!button->isDefault());
      QVERIFY(!button->autoDefault());
    } else {
      auto* memo = dynamic_cast<TMemo*>(control);
      QVERIFY(memo);
      // Must come before the words are appended below, while the list still holds its initial
      // text.
      QCOMPARE(memo->toPlainText(), text);
      // No scroll bars; Tab moves on (tabLeavesTheOutputList).
      QVERIFY(memo->findChildren<QScrollBar*>().isEmpty());
      QCOMPARE(memo->focusPolicy(), Qt::StrongFocus);
      // Lines wrap at the box's width.
      memo->AppendLine(Words());
      const std::vector<std::uint64_t> rows = RowStarts(memo, 0);
      QVERIFY(rows.size() > 1);
      for (std::uint64_t offset = 0; offset < memo->Store().LineEnd(0); ++offset) {
        QVERIFY(memo->CharacterRect(offset).right() < memo->width());
      }
    }
  }

  void tabOrder() {
    const QStringList expected{"Edit1",  "Edit3",  "Edit4",   "Edit5",   "Edit6",   "Edit7",
                               "Edit8",  "Edit9",  "Edit10",  "Edit11",  "Edit12",  "Edit13",
                               "Edit14", "Edit16", "Edit17",  "Edit18",  "Button1", "Edit2",
                               "Edit15", "Memo1",  "Button2", "Button4", "Button5", "Button6",
                               "Edit19", "Edit20", "Edit21"};
    // The same list serves as the names to look for and as the order wanted, so a missing control
    // fails as well as a misplaced one.
    QCOMPARE(TabOrder(Form1->Edit1, expected), expected);
  }

  void roadOfOneSeries() {
    EnterWorkedExample();
    QCOMPARE(Form1->Edit19->text(), QString("5"));
    QVERIFY(Form2->isHidden());

    QTest::mouseClick(Form1->Button4, Qt::LeftButton);

    // The start value is not printed: the first line already holds 5+3.
    QCOMPARE(Form1->Memo1->toPlainText(), QString("ITEM8-A\nITEM11-A\nITEM14-A\n"));
    // The run leaves its last number in the memorized cell, but the next run does not continue
    // from it; otherwise the second press would give 17, 20 and 23.
    QCOMPARE(MainTemplateRow.MemorizedText(2), "14");
    QVERIFY(boxes_->empty());
    // The caret stands at the end of the added text.
    QCOMPARE(Form1->Memo1->CaretOffset(), Form1->Memo1->Store().Size());
    QVERIFY(!Form1->Memo1->HasSelection());

    // Again: the start field still holds 5, so the same three lines follow.
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QCOMPARE(Form1->Memo1->toPlainText(),
             QString("ITEM8-A\nITEM11-A\nITEM14-A\nITEM8-A\nITEM11-A\nITEM14-A\n"));
  }

  void linesFollowWhatTheUserTypedInTheList() {
    EnterWorkedExample();
    QTest::keyClicks(Form1->Memo1, "typed");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    // The typed text has no line end, so the break goes in front of each added line: "typed", then
    // a break and ITEM8-A, and so on. The text therefore ends without a break, unlike a run into
    // an empty list.
    QCOMPARE(Form1->Memo1->toPlainText(), QString("typed\nITEM8-A\nITEM11-A\nITEM14-A"));
  }

  void mousePressSelectsCell_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers();
    QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers();
    QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers();
    QTest::newRow("shift left") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("ctrl alt right")
        << Qt::RightButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier);
  }

  void mousePressSelectsCell() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Form1->Edit4->setText("four");
    // Selecting another cell first lets the check below show that its flag is dropped when cell 7
    // is pressed.
    QTest::mouseClick(Form1->Edit4, Qt::LeftButton);
    Form1->Edit7->setText("seven");

    // Press and release are sent apart so that the checks in between prove the selection happens
    // on the press.
    QTest::mousePress(Form1->Edit7, button, modifiers);
    QCOMPARE(Form1->Edit19->text(), QString("seven"));
    QCOMPARE(Flags(), OnlyFlag(7));
    QTest::mouseRelease(Form1->Edit7, button, modifiers);
  }

  void theStartFieldShowsTheBeginningOfTheSelectedText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << "12";
    // The two ends differ from the middle, so a text cut at either end would not compare equal.
    QTest::newRow("longer than the field") << "BEGIN" + QString(300, QLatin1Char('7')) + "END";
    QTest::newRow("empty") << "";
  }

  void theStartFieldShowsTheBeginningOfTheSelectedText() {
    QFETCH(QString, text);
    Form1->Edit8->setText(text);
    QTest::mouseClick(Form1->Edit8, Qt::LeftButton);
    QCOMPARE(Form1->Edit19->text(), text);
    // Position 0 is what makes the field show the beginning; after a plain setText the cursor
    // would stand at the end.
    QCOMPARE(Form1->Edit19->cursorPosition(), 0);
  }

  void everyCellSelectsItself() {
    for (int cell = 1; cell <= engine::kCellCount; ++cell) {
      // Multiples of 7 give each cell its own text, such as 21 for cell 3, so a handler wired to
      // the wrong cell is noticed.
      Form1->Cell(cell)->setText(QString::number(cell * 7));
      QTest::mouseClick(Form1->Cell(cell), Qt::LeftButton);
      QCOMPARE(Form1->Edit19->text(), QString::number(cell * 7));
      QCOMPARE(Flags(), OnlyFlag(cell));
    }
  }

  void doubleClickSelectsOnBothPresses() {
    int presses = 0;
    // Keeps the form's own handler, so the counting wrapper can pass each press on and the
    // selection still takes place. The wrapper refers to locals of this function, so the events
    // must be sent before it returns.
    const TMouseEvent select = Form1->Edit9->OnMouseDown;
    Form1->Edit9->OnMouseDown = [&](QObject* sender, Qt::MouseButton button,
                                    Qt::KeyboardModifiers shift, int x, int y) {
      ++presses;
      select(sender, button, shift, x, y);
    };
    Form1->Edit9->setText("nine");
    // Through the window, so that the toolkit itself turns the second press into a double click.
    const QPoint centre = Form1->Edit9->mapTo(Form1, Form1->Edit9->rect().center());
    QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(Form1->windowHandle(), Qt::LeftButton, {}, centre);
    // The second press arrives from Qt as a double click event, and it must reach OnMouseDown as
    // well.
    QCOMPARE(presses, 2);
    QCOMPARE(Form1->Edit19->text(), QString("nine"));
    QCOMPARE(Flags(), OnlyFlag(9));
  }

  void keyboardFocusSelectsNothing() {
    Form1->Edit1->setText("one");
    Form1->Edit3->setText("three");
    Form1->activateWindow();
    Form1->Edit1->setFocus(Qt::OtherFocusReason);
    // Tab goes from Edit1 to Edit3, since Edit2 comes much later in the tab order.
    QTest::keyClick(Form1->Edit1, Qt::Key_Tab);
    QVERIFY(Form1->Edit3->hasFocus());
    QTest::keyClicks(Form1->Edit3, "3");
    QCOMPARE(Form1->Edit19->text(), kStartPrompt);
    QCOMPARE(Flags(), QString(18, QLatin1Char('0')));
  }

  void pressOutsideTheCellsSelectsNothing() {
    // The fields and the memo have different types, so the element type is spelled out for the
    // list.
    for (QWidget* field : std::initializer_list<QWidget*>{Form1->Edit19, Form1->Edit20,
                                                          Form1->Edit21, Form1->Memo1}) {
      QTest::mouseClick(field, Qt::LeftButton);
    }
    QCOMPARE(Flags(), QString(18, QLatin1Char('0')));
  }

  void selectionTakesTheEditedTextAndMemorizeTheStoredOne() {
    Form1->Edit5->setText("before");
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    Form1->Edit5->setText("after");
    QTest::mouseClick(Form1->Edit5, Qt::RightButton);
    // Selection reads the control as it stands now, while the memorized text stays "before" until
    // Button1 is pressed again.
    QCOMPARE(Form1->Edit19->text(), QString("after"));
    QCOMPARE(MainTemplateRow.MemorizedText(5), "before");
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(MainTemplateRow.MemorizedText(5), "after");
  }

  void saveButtonDoesNothing() {
    EnterWorkedExample();
    QTest::mouseClick(Form1->Button5, Qt::LeftButton);
    // These are the values EnterWorkedExample leaves behind, so any effect of the button on the
    // list, start field, store or selection would show.
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
    QCOMPARE(Form1->Edit19->text(), QString("5"));
    QCOMPARE(MainTemplateRow.MemorizedText(2), "5");
    QCOMPARE(Flags(), OnlyFlag(2));
    QVERIFY(Form1->isVisible());
    QVERIFY(boxes_->empty());
  }

  void spaceAndEnterClickAFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("enter") << int(Qt::Key_Enter);
  }

  void spaceAndEnterClickAFocusedButton() {
    QFETCH(int, key);
    Form1->Edit1->setText("kept");
    Form1->activateWindow();
    Form1->Button1->setFocus();
    QTest::keyClick(Form1->Button1, Qt::Key(key));
    QCOMPARE(MainTemplateRow.MemorizedText(1), "kept");
  }

  void keysClickEachFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    const Qt::KeyboardModifiers none;
    // Enter on the numeric keypad carries this modifier, and a handler that compares modifiers
    // exactly would miss it.
    const Qt::KeyboardModifiers keypad(Qt::KeypadModifier);
    QTest::newRow("記憶 keypad enter") << "記憶" << int(Qt::Key_Enter) << keypad;
    QTest::newRow("輸出 keypad enter") << "輸出" << int(Qt::Key_Enter) << keypad;
    QTest::newRow("確定 keypad enter") << "確定" << int(Qt::Key_Enter) << keypad;
    QTest::newRow("輸出 return") << "輸出" << int(Qt::Key_Return) << none;
    QTest::newRow("確定 return") << "確定" << int(Qt::Key_Return) << none;
    QTest::newRow("確定 space") << "確定" << int(Qt::Key_Space) << none;
  }

  void keysClickEachFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Form1->Edit1->setText("kept");
    QTest::mouseClick(Form1->Edit1, Qt::LeftButton);
    // Must follow the click on Edit1, which has just copied "kept" into the start field.
    TypeInto(Form1->Edit19, "1");
    TypeInto(Form1->Edit20, "+");
    TypeInto(Form1->Edit21, "1");
    // Form2 is still hidden here, yet its field takes the keys. All inputs are filled for each
    // row, so one setup serves all three buttons.
    TypeInto(Form2->Edit1, "1");
    TButton* target = button == "記憶"   ? Form1->Button1
                      : button == "輸出" ? Form1->Button4
                                         : nullptr;
    // The third button is on Form2, so the null pointer stands for it, and the form has to be
    // opened before its button can take focus.
    if (!target) {
      QTest::mouseClick(Form1->Button2, Qt::LeftButton);
      target = Form2->Button1;
    }
    target->window()->activateWindow();
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), modifiers);
    if (button == "記憶") QCOMPARE(MainTemplateRow.MemorizedText(1), "kept");
    // Cell 1 is selected, so the number takes the place of "kept": 1+1 gives "2", once.
    if (button == "輸出") QCOMPARE(Form1->Memo1->toPlainText(), QString("2\n"));
    if (button == "確定") QVERIFY(Form2->isHidden());
  }

  void enterInAFieldClicksNoButton() {
    Form1->Edit1->setText("not memorized");
    QSignalSpy clicks(Form1->Button1, &QPushButton::clicked);
    Form1->activateWindow();
    Form1->Edit1->setFocus();
    QTest::keyClick(Form1->Edit1, Qt::Key_Return);
    QTest::keyClick(Form1->Edit1, Qt::Key_Escape);
    QCOMPARE(MainTemplateRow.MemorizedText(1), "");
    QCOMPARE(clicks.count(), 0);
  }

  void tabLeavesTheOutputList() {
    Form1->activateWindow();
    Form1->Memo1->setFocus();
    QTest::keyClick(Form1->Memo1, Qt::Key_Tab);
    // Button2 follows Memo1 in the tab order, and the empty text below shows that no tab character
    // was inserted.
    QVERIFY(Form1->Button2->hasFocus());
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
  }

  void operatorPromptAddsNoLineAndNoMessage() {
    // Edit20 still holds its prompt, which is no operator. The start prompt and the empty count
    // are not numbers either, yet nothing is reported, so the operator is tested before any number
    // is converted.
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
    QVERIFY(boxes_->empty());
  }

  void emptyCountIsReported() {
    QTest::mouseClick(Form1->Edit1, Qt::LeftButton);
    // Typed after the click, because selecting the empty cell 1 has just emptied the start field.
    TypeInto(Form1->Edit19, "1");
    TypeInto(Form1->Edit20, "+");
    TypeInto(Form1->Edit21, "1");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);

    QCOMPARE(Form1->Memo1->toPlainText(), QString());
    QCOMPARE(boxes_->size(), size_t(1));
    QCOMPARE(boxes_->front().text, QString("'' is not a valid integer value."));
    QCOMPARE(boxes_->front().caption, Application->Title());
    QCOMPARE(boxes_->front().icon, QMessageBox::Critical);
    QCOMPARE(boxes_->front().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // The window goes on: a second press runs the handler again from the start.
    TypeInto(Form2->Edit1, "2");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QCOMPARE(Form1->Memo1->toPlainText(), QString("2\n3\n"));
  }

  void startPromptIsReportedQuoted() {
    TypeInto(Form1->Edit20, "*");
    TypeInto(Form1->Edit21, "2");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    // The count is empty too, but only the start text is reported: it is converted first, and the
    // first failure ends the run.
    QCOMPARE(boxes_->size(), size_t(1));
    QCOMPARE(boxes_->front().text, "'" + kStartPrompt + "' is not a valid integer value.");
  }

  void divisionByZeroIsReported() {
    TypeInto(Form1->Edit19, "5");
    TypeInto(Form1->Edit20, "/");
    TypeInto(Form1->Edit21, "0");
    TypeInto(Form2->Edit1, "3");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    // Three lines were asked for and one box appears, so the failure stops the run at the first
    // number instead of repeating.
    QCOMPARE(boxes_->size(), size_t(1));
    QCOMPARE(boxes_->front().text, QString("Division by zero."));
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
  }

  void manyLinesArriveInOrder() {
    QTest::mouseClick(Form1->Edit1, Qt::LeftButton);
    TypeInto(Form1->Edit19, "0");
    TypeInto(Form1->Edit20, "+");
    TypeInto(Form1->Edit21, "1");
    TypeInto(Form2->Edit1, "200000");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    const output_list::TextStore& store = Form1->Memo1->Store();
    // One more than the count, because the break after the last number opens an empty line at
    // index 200000. Line n holds n+1.
    QCOMPARE(store.LineCount(), std::uint64_t{200001});
    QCOMPARE(store.Line(0), std::string("1"));
    QCOMPARE(store.Line(123456), std::string("123457"));
    QCOMPARE(store.Line(199999), std::string("200000"));
    QCOMPARE(store.Line(200000), std::string());
  }

  void megabyteTexts() {
    const QString megabyte(1 << 20, QLatin1Char('m'));
    Form1->Edit1->setText(megabyte);
    Form1->Edit3->setText(megabyte);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(MainTemplateRow.MemorizedText(1).size(), size_t(1 << 20));

    QTest::mouseClick(Form1->Edit1, Qt::LeftButton);
    QCOMPARE(Form1->Edit19->text(), megabyte);
    TypeInto(Form1->Edit20, "+");
    TypeInto(Form1->Edit21, "1");
    TypeInto(Form2->Edit1, "2");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QCOMPARE(boxes_->size(), size_t(1));
    QCOMPARE(boxes_->front().text, "'" + megabyte + "' is not a valid integer value.");

    // Leading spaces are skipped in the conversion, however many there are, so this start value is
    // 41.
    Form1->Edit19->setText(QString(1 << 20, QLatin1Char(' ')) + "41");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    // Cell 1 is selected and takes the number; cell 3's memorized megabyte follows it on each
    // line.
    QCOMPARE(Form1->Memo1->toPlainText(), "42" + megabyte + "\n43" + megabyte + "\n");
    // A word this long is broken anywhere, and the list goes on wrapping at word boundaries.
    TMemo* memo = Form1->Memo1;
    // Adding lines put the caret at the end of the text, so the view is moved back to the top
    // before characters there are measured.
    memo->ShowOffset(0);
    QVERIFY(!memo->CharacterRect(300).isEmpty());
    QVERIFY(memo->CharacterRect(300).top() > memo->CharacterRect(0).top());
    memo->AppendLine(Words());
    const std::vector<std::uint64_t> rows = RowStarts(memo, 2);
    QVERIFY(rows.size() > 1);
    // Starts at 1, since the first row follows a line break and not a space. The five characters
    // from one before the row start must be " word", so no row begins inside a word.
    for (std::size_t row = 1; row < rows.size(); ++row) {
      QCOMPARE(memo->Store().Text(rows[row] - 1, rows[row] + 4), std::string(" word"));
    }
  }

  void scrollBarsAppearWithoutMovingControls() {
    auto* scrollArea = Form1->findChild<QScrollArea*>();
    QVERIFY(scrollArea);
    QVERIFY(!scrollArea->horizontalScrollBar()->isVisible());
    QVERIFY(!scrollArea->verticalScrollBar()->isVisible());

    // Smaller than the designed 728 by 377 in both directions, so both scroll bars are needed.
    // Their appearance depends on layout events, hence the retry below.
    Form1->resize(600, 300);
    QTRY_VERIFY(scrollArea->horizontalScrollBar()->isVisible());
    QVERIFY(scrollArea->verticalScrollBar()->isVisible());
    // Geometry is relative to the client area, which scrolls as a whole, so the controls keep
    // their designed bounds even where they reach past the visible part.
    QCOMPARE(Form1->Memo1->geometry(), QRect(0, 168, 721, 209));
    QCOMPARE(Form1->Edit6->geometry(), QRect(599, 8, 121, 19));
  }
};

SERIESGEN_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
