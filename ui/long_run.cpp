#include "ui/long_run.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/platform/window_manager_hints.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/form.h"

namespace {

// The events by which a user acts on a window; everything else (painting, timers, the session's
// end request) goes on during a run.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
      return true;
    default:
      return false;
  }
}

bool IsTopLevel(QObject* receiver) {
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->isWindow();
  return qobject_cast<QWindow*>(receiver) != nullptr;
}

// Assistive technology takes the progress window for what it is, a dialog: a screen reader then
// announces it with its title and its text when it appears.
class ProgressWindowAccessible : public QAccessibleWidget {
 public:
  explicit ProgressWindowAccessible(QWidget* window)
      : QAccessibleWidget(window, QAccessible::Dialog) {}
};

QAccessibleInterface* ProgressWindowFactory(const QString&, QObject* object);

}  // namespace

// The progress window: how many lines of how many are made, and the cancel button.
class TProgressWindow : public QWidget {
 public:
  // Owned by the main window, so that it shows over it.
  explicit TProgressWindow(LongRun& run)
      : QWidget(Application ? Application->MainForm() : nullptr, Qt::Dialog) {
    static const bool accessible = [] {
      QAccessible::installFactory(ProgressWindowFactory);
      return true;
    }();
    Q_UNUSED(accessible);
    setObjectName("progressWindow");
    setWindowTitle(QStringLiteral("輸出中"));
    setFont(DesignedFont());
    // Not modal: the toolkit drops a close request of a window a modal window blocks before any
    // filter sees it, and the main window's close must end the run. The run's event filter
    // blocks the other windows' input instead.
    label_ = new QLabel(this);
    label_->setObjectName("progressText");
    bar_ = new QProgressBar(this);
    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(QStringLiteral("輸出進度"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName("cancelButton");
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this,
            [&run] { DispatchEvent([&run] { run.RequestCancel(); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setMinimumWidth(320);
  }

  // Shows how far the run is. The text and the bar change at most every kChangeInterval: each
  // change is an event a screen reader may speak, and a count changing faster reads as noise.
  void Show(std::int64_t done, std::int64_t total) {
    const Clock::time_point now = Clock::now();
    if (!isVisible() || !lastChange_ || now - *lastChange_ >= kChangeInterval) {
      lastChange_ = now;
      // Digits grouped as the user's locale groups them: the counts run to ten digits.
      const QLocale locale;
      label_->setText(QStringLiteral("已輸出 %1 / %2 行")
                          .arg(locale.toString(static_cast<qlonglong>(done)),
                               locale.toString(static_cast<qlonglong>(total))));
      bar_->setValue(total > 0 ? static_cast<int>(done * kBarSteps / total) : 0);
    }
    if (!isVisible()) {
      show();
      raise();
      activateWindow();
    }
  }

  // The last text the window shows, when the user stopped the run: how many lines were kept.
  void ShowCancelled(std::int64_t kept) {
    label_->setText(
        QStringLiteral("已取消，保留 %1 行").arg(QLocale().toString(static_cast<qlonglong>(kept))));
  }

  static constexpr std::chrono::milliseconds kChangeInterval{250};

  QPushButton* CancelButton() const { return cancel_; }

 protected:
  // Closing the window is asking to stop, as the button does.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    DispatchEvent([this] { cancel_->click(); });
  }

  // Escape stops the run, as in any progress dialog.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      event->accept();
      DispatchEvent([this] { cancel_->click(); });
      return;
    }
    QWidget::keyPressEvent(event);
  }

  // A box that can only be moved and closed: minimised, it would leave the main window blocked
  // with no progress in sight. Owned by the main window, it stays over it.
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (!event->spontaneous()) DispatchEvent([this] { HintMessageBox(this); });
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int kBarSteps = 1000;
  std::optional<Clock::time_point> lastChange_;
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

namespace {

QAccessibleInterface* ProgressWindowFactory(const QString&, QObject* object) {
  auto* window = dynamic_cast<TProgressWindow*>(object);
  return window ? new ProgressWindowAccessible(window) : nullptr;
}

}  // namespace

LongRun::LongRun() : began_(Clock::now()) {
  if (Application) inputHold_.emplace(*Application);
  activeWindow_ = QApplication::activeWindow();
  focusedControl_ = QApplication::focusWidget();
  QCoreApplication::instance()->installEventFilter(this);
}

LongRun::~LongRun() {
  QCoreApplication::instance()->removeEventFilter(this);
  if (ProgressShown()) {
    window_->hide();
    // The window that was active before the progress showed gets the activation back.
    if (activeWindow_) activeWindow_->activateWindow();
    if (focusedControl_) focusedControl_->setFocus();
  }
}

bool LongRun::ProgressShown() const {
  return window_ && window_->isVisible();
}

bool LongRun::Update(std::int64_t done, std::int64_t total) {
  const Clock::time_point now = Clock::now();
  const bool progressDue = now - began_ >= kQuietTime;
  // The progress shows as soon as it is due; otherwise the windows wait for their next repaint.
  const bool showsNow = progressDue && !ProgressShown();
  if (!showsNow && lastEvents_ && now - *lastEvents_ < kRepaintInterval) return cancelRequested_;
  if (progressDue) {
    if (!window_) window_ = std::make_unique<TProgressWindow>(*this);
    window_->Show(done, total);
  }
  // Input to the windows is dropped by the filter below, so only painting, timers, the progress
  // window's own input and the session's end request are taken here.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  lastEvents_ = Clock::now();
  // The run stops after the lines made so far: the window says so before it goes.
  if (cancelRequested_ && window_ && ProgressShown()) window_->ShowCancelled(done);
  return cancelRequested_;
}

bool LongRun::TakesInput(QObject* receiver) const {
  if (!window_) return false;
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window() == window_.get();
  if (auto* window = qobject_cast<QWindow*>(receiver)) return window == window_->windowHandle();
  return false;
}

bool LongRun::eventFilter(QObject* receiver, QEvent* event) {
  if (event->type() == QEvent::Close) {
    // A close request of the main window (its title bar, the session's end) stops the run; the
    // close itself then ends the program as usual once the handler has returned.
    if (Application && receiver == Application->MainForm()) {
      RequestCancel();
      return false;
    }
    // Another window closed by the user would run its handler during the run.
    if (!event->spontaneous() || TakesInput(receiver) || !IsTopLevel(receiver)) return false;
    if (auto* window = qobject_cast<QWindow*>(receiver);
        window && Application && Application->MainForm() &&
        window == Application->MainForm()->windowHandle()) {
      return false;
    }
    event->ignore();
    return true;
  }
  if (!IsUserInput(event->type()) || TakesInput(receiver)) return false;
  event->accept();
  return true;
}
