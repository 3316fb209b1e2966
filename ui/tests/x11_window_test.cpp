// The windows on the xcb platform with a window manager, driven through the X server: the middle
// button's paste, the keypad's Enter, what the window manager is told and does with the
// line-count window, the error box and the progress window, and a long run under its input.
#include <QAbstractNativeEventFilter>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "engine/failures.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"
#include "ui/tests/x11_test_support.h"

namespace {

constexpr std::uint8_t kLeftButton = 1;
constexpr std::uint8_t kMiddleButton = 2;
constexpr std::uint8_t kRightButton = 3;

// Motif hint bits, as the window manager reads them.
constexpr std::uint32_t kHintsFunctions = 1 << 0;
constexpr std::uint32_t kHintsDecorations = 1 << 1;
constexpr std::uint32_t kFunctionAll = 1 << 0;
constexpr std::uint32_t kFunctionResize = 1 << 1;
constexpr std::uint32_t kFunctionMove = 1 << 2;
constexpr std::uint32_t kFunctionMinimize = 1 << 3;
constexpr std::uint32_t kFunctionMaximize = 1 << 4;
constexpr std::uint32_t kFunctionClose = 1 << 5;
constexpr std::uint32_t kDecorationAll = 1 << 0;
constexpr std::uint32_t kDecorationMinimize = 1 << 5;
constexpr std::uint32_t kDecorationMaximize = 1 << 6;

// What a window tells the window manager about its kind and its decorations, and what the
// window manager then allows on it.
struct DialogHints {
  QList<QByteArray> types;
  QList<QByteArray> actions;
  std::vector<std::uint32_t> motif;
};

DialogHints ReadDialogHints(xcb_window_t window) {
  return {x11::AtomNames(window, "_NET_WM_WINDOW_TYPE"),
          x11::AtomNames(window, "_NET_WM_ALLOWED_ACTIONS"),
          x11::Values(window, "_MOTIF_WM_HINTS")};
}

// A dialog that can be moved and closed, not minimised, maximised or resized. Openbox gives every
// dialog a minimise button of its own, whatever the hints say, so the hints themselves are checked
// for that and openbox's allowed actions for the rest.
void VerifyOffersClosingOnly(const DialogHints& hints) {
  QVERIFY(!hints.types.isEmpty());
  QCOMPARE(hints.types.first(), QByteArray("_NET_WM_WINDOW_TYPE_DIALOG"));
  QVERIFY(hints.motif.size() >= 3);
  QVERIFY(hints.motif[0] & kHintsFunctions);
  QCOMPARE(
      hints.motif[1] & (kFunctionAll | kFunctionMinimize | kFunctionMaximize | kFunctionResize),
      0u);
  QVERIFY(hints.motif[1] & kFunctionClose);
  QVERIFY(hints.motif[0] & kHintsDecorations);
  QCOMPARE(hints.motif[2] & (kDecorationAll | kDecorationMinimize | kDecorationMaximize), 0u);
  const QByteArray actions = hints.actions.join(' ');
  QVERIFY2(!hints.actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ"), actions);
  QVERIFY2(!hints.actions.contains("_NET_WM_ACTION_MAXIMIZE_VERT"), actions);
  QVERIFY2(!hints.actions.contains("_NET_WM_ACTION_RESIZE"), actions);
  QVERIFY2(hints.actions.contains("_NET_WM_ACTION_CLOSE"), actions);
}

void ClickAt(QPoint global) {
  x11::MoveTo(global);
  x11::Button(1, true);
  x11::Button(1, false);
}

QPoint GlobalCentre(QWidget* widget) {
  return widget->mapToGlobal(widget->rect().center());
}

// The window manager lists what a window allows once it manages the window.
bool Managed(QWidget* window) {
  return !x11::AtomNames(x11::WindowOf(window), "_NET_WM_ALLOWED_ACTIONS").isEmpty();
}

// Counts the releases of a mouse button that reach a widget.
class ReleaseCounter : public QObject {
 public:
  int releases = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) ++releases;
    return false;
  }
};

QString TextOf(QWidget* field) {
  if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit->text();
  if (auto* memo = dynamic_cast<TMemo*>(field)) return memo->toPlainText();
  return {};
}

void SetTextOf(QWidget* field, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->setText(text);
  if (auto* memo = dynamic_cast<TMemo*>(field)) {
    memo->ReplaceRange(0, memo->Store().Size(), text.toStdString());
  }
}

// Asks the window manager to minimise `window`, as a pager or `xdotool windowminimize` does.
void AskToMinimise(QWidget* window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = x11::WindowOf(window);
  message.type = x11::Atom("WM_CHANGE_STATE");
  message.data.data32[0] = 3;  // IconicState
  xcb_send_event(x11::Connection(), 0, x11::Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  x11::Sync();
}

// Asks the window manager to activate `window`, as a taskbar does when its entry is clicked.
void AskToActivate(QWidget* window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = x11::WindowOf(window);
  message.type = x11::Atom("_NET_ACTIVE_WINDOW");
  message.data.data32[0] = 2;  // from a pager
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(x11::Connection(), 0, x11::Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  x11::Sync();
}

// Whether the X server shows `window` (mapped), whatever the window manager holds of it.
bool Mapped(QWidget* window) {
  const x11::Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
      x11::Connection(), xcb_get_window_attributes(x11::Connection(), x11::WindowOf(window)),
      nullptr));
  return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

// Whether `window` is on the screen, not minimised, and the window manager's active window.
bool InFront(QWidget* window) {
  const std::vector<std::uint32_t> state = x11::Values(x11::WindowOf(window), "WM_STATE");
  const std::vector<std::uint32_t> active = x11::Values(x11::Root(), "_NET_ACTIVE_WINDOW");
  return !state.empty() && state.front() == 1 && !active.empty() &&
         active.front() == x11::WindowOf(window);
}

// Sees whether the window manager took a window off the screen at any moment, however short (a
// window that comes back at once is never reported minimised by the toolkit).
class MinimiseWatch : public QAbstractNativeEventFilter {
 public:
  explicit MinimiseWatch(QWidget* window) : window_(x11::WindowOf(window)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~MinimiseWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  bool minimised = false;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (type == "xcb_generic_event_t" && (event->response_type & ~0x80) == XCB_UNMAP_NOTIFY &&
        reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == window_) {
      minimised = true;
    }
    return false;
  }

 private:
  xcb_window_t window_;
};

// How the user turns to the program's other windows while the error box is out of sight.
using TurnToProgram = std::function<void()>;

}  // namespace

Q_DECLARE_METATYPE(TurnToProgram)

class X11WindowTest : public QObject {
  Q_OBJECT

 private:
  std::vector<ErrorBox>* boxes_ = nullptr;

  // Shows the line-count window through "設定輸出倍數", once or, with `again`, a second time
  // after "確定" has hidden it, and waits until the window manager manages it.
  bool ShowCountWindow(bool again) {
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    if (again) {
      if (!QTest::qWaitFor([] { return Managed(Form2); })) return false;
      QTest::mouseClick(Form2->Button1, Qt::LeftButton);
      if (!QTest::qWaitFor([] { return !Managed(Form2); })) return false;
      QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    }
    return QTest::qWaitForWindowExposed(Form2) && QTest::qWaitFor([] { return Managed(Form2); });
  }

  bool Activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
  }

 private slots:
  void init() {
    MainTemplateRow = engine::TemplateRow();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    boxes_ = &RecordErrorBoxes();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QVERIFY(QTest::qWaitFor([] { return Managed(Form1); }));
  }

  void cleanup() { Application->DestroyForms(); }

  void runsOnAnX11DisplayWithAWindowManager() {
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(x11::Connection());
    QVERIFY(!x11::Values(x11::Root(), "_NET_SUPPORTING_WM_CHECK").empty());
  }

  void middleButtonPaste_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("pastes");
    QTest::newRow("cell 7") << "Form1"
                            << "Edit7" << false;
    QTest::newRow("cell 1") << "Form1"
                            << "Edit1" << false;
    QTest::newRow("cell 18") << "Form1"
                             << "Edit18" << false;
    QTest::newRow("start field") << "Form1"
                                 << "Edit19" << true;
    QTest::newRow("operator field") << "Form1"
                                    << "Edit20" << true;
    QTest::newRow("step field") << "Form1"
                                << "Edit21" << true;
    QTest::newRow("output list") << "Form1"
                                 << "Memo1" << true;
    QTest::newRow("count field") << "Form2"
                                 << "Edit1" << true;
  }

  // A middle press on a cell selects it and leaves its text as it was; elsewhere the release
  // pastes the primary selection, as the platform does.
  void middleButtonPaste() {
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(bool, pastes);
    if (window == "Form2") QVERIFY(ShowCountWindow(false));
    QWidget* form = window == "Form2" ? static_cast<QWidget*>(Form2) : Form1;
    auto* target = form->findChild<QWidget*>(field);
    QVERIFY(target);
    QVERIFY(Activate(form));
    QApplication::clipboard()->setText("pasted", QClipboard::Selection);
    SetTextOf(target, "seven");
    ReleaseCounter counter;
    auto* scrolled = qobject_cast<QAbstractScrollArea*>(target);
    (scrolled ? scrolled->viewport() : target)->installEventFilter(&counter);

    x11::MoveTo(GlobalCentre(target));
    x11::Button(kMiddleButton, true);
    x11::Button(kMiddleButton, false);
    QTRY_COMPARE(counter.releases, 1);

    if (pastes) {
      QVERIFY2(TextOf(target).contains("pasted"), qPrintable(TextOf(target)));
    } else {
      QCOMPARE(TextOf(target), QString("seven"));
      QCOMPARE(Form1->Edit19->text(), QString("seven"));
      QCOMPARE(Flags(), OnlyFlag(field.mid(4).toInt()));
      QTest::mouseClick(Form1->Button1, Qt::LeftButton);
      QCOMPARE(MainTemplateRow.MemorizedText(field.mid(4).toInt()), "seven");
    }
  }

  void keypadEnterClicksAFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("記憶") << "記憶";
    QTest::newRow("輸出") << "輸出";
    QTest::newRow("確定") << "確定";
  }

  void keypadEnterClicksAFocusedButton() {
    QFETCH(QString, button);
    Form1->Edit1->setText("kept");
    QTest::mouseClick(Form1->Edit1, Qt::LeftButton);
    Form1->Edit19->setText("1");
    Form1->Edit20->setText("+");
    Form1->Edit21->setText("1");
    Form2->Edit1->setText("1");
    TButton* target = button == "記憶"   ? Form1->Button1
                      : button == "輸出" ? Form1->Button4
                                         : nullptr;
    if (!target) {
      QVERIFY(ShowCountWindow(false));
      target = Form2->Button1;
    }
    QVERIFY(Activate(target->window()));
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    x11::KeyClick(x11::kKeypadEnter);

    if (button == "記憶") QTRY_COMPARE(MainTemplateRow.MemorizedText(1), "kept");
    if (button == "輸出") QTRY_COMPARE(Form1->Memo1->toPlainText(), QString("2\n"));
    if (button == "確定") QTRY_VERIFY(Form2->isHidden());
    QVERIFY(boxes_->empty());
  }

  void theCountWindowIsHintedToStayInPlace_data() {
    QTest::addColumn<bool>("again");
    QTest::newRow("first show") << false;
    QTest::newRow("shown again") << true;
  }

  void theCountWindowIsHintedToStayInPlace() {
    QFETCH(bool, again);
    QVERIFY(ShowCountWindow(again));
    const xcb_window_t window = x11::WindowOf(Form2);

    const std::vector<std::uint32_t> motif = x11::Values(window, "_MOTIF_WM_HINTS");
    QVERIFY(motif.size() >= 3);
    QVERIFY(motif[0] & kHintsFunctions);
    QCOMPARE(motif[1] & (kFunctionAll | kFunctionMove | kFunctionResize), 0u);
    QVERIFY(motif[1] & kFunctionClose);
    QVERIFY(motif[0] & kHintsDecorations);
    QCOMPARE(motif[2], 0u);
    // WM_NORMAL_HINTS: the smallest and the largest size are the window's size.
    const std::vector<std::uint32_t> sizes = x11::Values(window, "WM_NORMAL_HINTS");
    QVERIFY(sizes.size() >= 9);
    QCOMPARE(QSize(int(sizes[5]), int(sizes[6])), QSize(330, 37));
    QCOMPARE(QSize(int(sizes[7]), int(sizes[8])), QSize(330, 37));
    QVERIFY(x11::Values(window, "WM_TRANSIENT_FOR").empty());

    // What the window manager makes of it.
    const QList<QByteArray> actions = x11::AtomNames(window, "_NET_WM_ALLOWED_ACTIONS");
    QVERIFY2(!actions.contains("_NET_WM_ACTION_MOVE"), actions.join(' '));
    QVERIFY2(!actions.contains("_NET_WM_ACTION_RESIZE"), actions.join(' '));
    QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE"), actions.join(' '));
    QCOMPARE(x11::Geometry(window), QRect(356, 279, 330, 37));
    // The main window, for comparison, can be moved.
    QVERIFY(x11::AtomNames(x11::WindowOf(Form1), "_NET_WM_ALLOWED_ACTIONS")
                .contains("_NET_WM_ACTION_MOVE"));
  }

  void onlyTheMainWindowHasATaskbarEntry_data() {
    QTest::addColumn<bool>("again");
    QTest::newRow("first show") << false;
    QTest::newRow("shown again") << true;
  }

  void onlyTheMainWindowHasATaskbarEntry() {
    QFETCH(bool, again);
    QVERIFY(ShowCountWindow(again));
    const QList<QByteArray> states = x11::AtomNames(x11::WindowOf(Form2), "_NET_WM_STATE");
    QVERIFY2(states.contains("_NET_WM_STATE_SKIP_TASKBAR"), states.join(' '));
    QVERIFY2(states.contains("_NET_WM_STATE_SKIP_PAGER"), states.join(' '));
    const QList<QByteArray> mainStates = x11::AtomNames(x11::WindowOf(Form1), "_NET_WM_STATE");
    QVERIFY2(!mainStates.contains("_NET_WM_STATE_SKIP_TASKBAR"), mainStates.join(' '));
    QVERIFY2(!mainStates.contains("_NET_WM_STATE_SKIP_PAGER"), mainStates.join(' '));
  }

  void altDragNeitherMovesNorResizesTheCountWindow_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("Alt+left drag moves") << int(kLeftButton);
    QTest::newRow("Alt+right drag resizes") << int(kRightButton);
  }

  void altDragNeitherMovesNorResizesTheCountWindow() {
    QFETCH(int, button);
    QVERIFY(ShowCountWindow(false));
    const xcb_window_t countWindow = x11::WindowOf(Form2);
    const xcb_window_t mainWindow = x11::WindowOf(Form1);
    const QRect mainBefore = x11::Geometry(mainWindow);

    QVERIFY(x11::AltDrag(button, GlobalCentre(Form2->Edit1), {80, 60}));
    // The same drag on the main window, which the window manager does move or resize: the drag
    // is one it follows.
    QVERIFY(x11::AltDrag(button, GlobalCentre(Form1->Edit1), {80, 60}));
    QTRY_VERIFY(x11::Geometry(mainWindow) != mainBefore);

    QCOMPARE(x11::Geometry(countWindow), QRect(356, 279, 330, 37));
    QTRY_COMPARE(Form2->geometry(), QRect(356, 279, 330, 37));
  }

  void theErrorBoxOffersClosingOnly() {
    Application->SetErrorPresenter(std::make_unique<MessageBoxPresenter>());
    DialogHints hints;
    bool seen = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && Managed(box)) {
        hints = ReadDialogHints(x11::WindowOf(box));
        seen = true;
      }
      if (box && (seen || waited.elapsed() > 10000)) box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    Application->HandleEvent([] { throw engine::EDivByZero(); });
    poll.stop();

    QVERIFY(seen);
    VerifyOffersClosingOnly(hints);
  }

  // The error box belongs to the main window, and is never out of sight while it is open: when
  // the user turns to another window of the program (a click on the line-count window, or the
  // activation of either window from a taskbar), it comes back to the front; when it is
  // minimised all the same, it comes back at once.
  void theErrorBoxComesBackToTheFront_data() {
    QTest::addColumn<bool>("minimise");
    QTest::addColumn<TurnToProgram>("turn");
    const TurnToProgram nothing = [] {};
    QTest::newRow("box minimised") << true << nothing;
    QTest::newRow("click on the line-count window")
        << false << TurnToProgram([] { ClickAt(GlobalCentre(Form2->Edit1)); });
    QTest::newRow("main window activated") << false << TurnToProgram([] { AskToActivate(Form1); });
    QTest::newRow("line-count window activated")
        << false << TurnToProgram([] { AskToActivate(Form2); });
  }

  void theErrorBoxComesBackToTheFront() {
    QFETCH(bool, minimise);
    QFETCH(TurnToProgram, turn);
    QVERIFY(ShowCountWindow(false));
    Application->SetErrorPresenter(std::make_unique<MessageBoxPresenter>());
    std::vector<std::uint32_t> transientFor;
    QList<QByteArray> types;
    bool away = false, back = false, done = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || done) return;
      if ((Managed(box) && InFront(box)) || waited.elapsed() > 10000) {
        done = true;
        poll.stop();
        transientFor = x11::Values(x11::WindowOf(box), "WM_TRANSIENT_FOR");
        types = x11::AtomNames(x11::WindowOf(box), "_NET_WM_WINDOW_TYPE");
        if (minimise) {
          // It may come back before the toolkit even reports it minimised: the window manager
          // taking it off the screen is what counts.
          MinimiseWatch watch(box);
          AskToMinimise(box);
          away = QTest::qWaitFor([&] { return watch.minimised; }, 5000);
        } else {
          // Openbox may give the box the activation itself; without the box's own answer it
          // leaves it behind when the line-count window is clicked or activated.
          turn();
          away = true;
        }
        back = QTest::qWaitFor([box] { return InFront(box); }, 5000);
        box->button(QMessageBox::Ok)->click();
      }
    });
    poll.start(20);
    Application->HandleEvent([] { throw engine::EDivByZero(); });
    poll.stop();

    QCOMPARE(transientFor, std::vector<std::uint32_t>{x11::WindowOf(Form1)});
    QVERIFY(!types.isEmpty());
    QCOMPARE(types.first(), QByteArray("_NET_WM_WINDOW_TYPE_DIALOG"));
    QVERIFY(away);
    QVERIFY(back);
  }

  // Minimising the main window takes the line-count window off the screen with it, and
  // restoring the main window brings it back as it was; one that was hidden stays hidden.
  void theCountWindowFollowsTheMainWindow_data() {
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
  }

  void theCountWindowFollowsTheMainWindow() {
    QFETCH(bool, shown);
    if (shown) {
      QVERIFY(ShowCountWindow(false));
      QTest::keyClicks(Form2->Edit1, "42");
    }
    AskToMinimise(Form1);
    QVERIFY(QTest::qWaitFor([] { return Form1->isMinimized(); }));
    QVERIFY(QTest::qWaitFor([] { return !Mapped(Form2); }));
    QVERIFY(!Form2->isVisible());
    AskToActivate(Form1);
    QVERIFY(QTest::qWaitFor([] { return !Form1->isMinimized() && InFront(Form1); }));
    if (shown) {
      QVERIFY(QTest::qWaitFor([] { return Mapped(Form2) && Managed(Form2); }));
      QVERIFY(Form2->isVisible());
      QCOMPARE(Form2->Edit1->text(), QString("42"));
      QCOMPARE(Form2->pos(), QPoint(356, 279));
    } else {
      QTest::qWait(200);
      QVERIFY(!Form2->isVisible());
    }
  }
};

SERIESGEN_UI_TEST_MAIN(X11WindowTest)
#include "x11_window_test.moc"
