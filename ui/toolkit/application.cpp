#include "ui/toolkit/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "engine/failures.h"
#include "ui/platform/application_icon.h"
#include "ui/platform/application_title.h"
#include "ui/platform/destroyed_window.h"
#include "ui/platform/session_close.h"
#include "ui/platform/startup_show_state.h"

TApplication* Application = nullptr;

namespace {

// The message the error box shows for a failure; a failure that is not one of the system's
// exceptions has an empty message. Running out of memory outside the engine's operations is
// mapped to EOutOfMemory here, the windows' one place for it.
QString MessageOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const engine::Exception& exception) {
    return QString::fromStdString(exception.Message());
  } catch (const std::bad_alloc&) {
    return QString::fromStdString(engine::EOutOfMemory().Message());
  } catch (...) {
    return {};
  }
}

// The system's own failures are its exceptions and running out of memory, which stands for
// EOutOfMemory; anything else comes from a library or from a fault of the program.
bool IsForeign(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const engine::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (...) {
    return true;
  }
}

// Enough for the box, its text and the event loop it runs, with the toolkit's images of it.
constexpr std::size_t kMemoryReserve = 8 << 20;

// What a failure says of itself, for whoever traces it.
std::string DescriptionOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "a failure that is no std::exception";
  }
}

void WriteToStandardError(const std::string& line) noexcept {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

// The toolkit's application. A failure that reaches its delivery of an event has unwound through
// the toolkit's frames, since every handler of ours runs inside DispatchEvent: that is a fault
// of the program, and the run ends.
class GuardedToolkit : public QApplication {
 public:
  GuardedToolkit(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      if (Application) {
        Application->ReportFault(std::current_exception());
      } else {
        WriteToStandardError("a failure reached the toolkit outside the run");
        QCoreApplication::exit(0);
      }
      return true;
    }
  }
};

TApplication::TApplication(const char* programName)
    : programName_(programName),
      argv_{programName_.data(), nullptr},
      toolkit_(std::make_unique<GuardedToolkit>(argc_, argv_)) {
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ApplicationIcon());
  // The toolkit's own texts (the edit boxes' menus, the standard buttons) in the user's language;
  // the program's captions are its own and stay as they are.
  auto* toolkitTexts = new QTranslator(toolkit_.get());
  if (toolkitTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(toolkitTexts);
  } else {
    delete toolkitTexts;
  }
  title_ = ApplicationTitleFromPath(QCoreApplication::applicationFilePath());
  memoryReserve_ = std::malloc(kMemoryReserve);
  presenter_ = std::make_unique<MessageBoxPresenter>();
  // Installed before any window exists, so that a request that comes early still ends the run
  // in order once the event loop takes it.
  CloseOnTermination([this] {
    DispatchEvent([this] {
      if (QWidget* mainForm = MainForm()) {
        mainForm->close();
      } else {
        Terminate();
      }
    });
  });
}

TApplication::~TApplication() {
  DestroyForms();
  std::free(memoryReserve_);
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  QWidget* mainForm = MainForm();
  // A fault before the loop started must end the run as one inside it does.
  if (!mainForm || faults_ > 0) return;
  ShowInStartupState(mainForm, StartupShowState());
  EndWhenDestroyedFromOutside(mainForm, title_.toStdString());
  QApplication::exec();
}

void TApplication::Terminate() {
  QCoreApplication::exit(0);
}

void TApplication::HandleEvent(FunctionRef<void()> handler) noexcept {
  // Memory that ran out may have come back since a box was shown without the reserve; while a
  // box is open the reserve is its.
  if (!memoryReserve_ && !presenting_) memoryReserve_ = std::malloc(kMemoryReserve);
  try {
    handler();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

void TApplication::Post(std::exception_ptr failure) noexcept {
  if (!posted_.First(std::move(failure))) return;
  // Queued to the application object, so that it is shown from the event loop, outside whatever
  // paint or query posted it. Where even that cannot be had, the report is dropped.
  try {
    QMetaObject::invokeMethod(
        toolkit_.get(),
        [this] {
          const std::exception_ptr posted = posted_.End();
          if (posted) ShowException(posted);
        },
        Qt::QueuedConnection);
  } catch (...) {
    posted_.End();
  }
}

int TApplication::Execute(FunctionRef<void()> startUp) noexcept {
  HandleEvent(startUp);
  return 0;
}

void TApplication::DestroyForms() {
  for (auto owned = forms_.rbegin(); owned != forms_.rend(); ++owned) owned->form->hide();
  while (!forms_.empty()) {
    OwnedForm owned = std::move(forms_.back());
    forms_.pop_back();
    owned.clearReference();
    delete owned.form;
  }
}

void TApplication::SetErrorPresenter(std::unique_ptr<ErrorPresenter> presenter) {
  presenter_ = std::move(presenter);
}

void TApplication::ShowException(const std::exception_ptr& failure) noexcept {
  // Reporting must not fail in turn: when even the box cannot be built, the run goes on.
  try {
    if (faults_ > 0 || IsForeign(failure)) {
      WriteToStandardError(title_.toStdString() + ": " + DescriptionOf(failure));
    }
    if (faults_ > 0) return;
    // Whatever failed, memory may be short by now, and the toolkit does not survive a box it
    // cannot allocate (it crashes loading the box's icon): the box is made from the reserve.
    std::free(std::exchange(memoryReserve_, nullptr));
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    const QPointer<QWidget> activeWindow = QApplication::activeWindow();
    const QPointer<QWidget> focusedControl = QApplication::focusWidget();
    presenting_ = true;
    presenter_->Present({title_, ErrorBoxText(MessageOf(failure)), QMessageBox::Critical,
                         QMessageBox::Ok, MainForm()});
    presenting_ = false;
    if (activeWindow) activeWindow->activateWindow();
    if (focusedControl) focusedControl->setFocus();
  } catch (...) {
  }
  presenting_ = false;
  if (!memoryReserve_) memoryReserve_ = std::malloc(kMemoryReserve);
}

void TApplication::ReportFault(const std::exception_ptr& failure) noexcept {
  ++faults_;
  try {
    WriteToStandardError(title_.toStdString() + ": fault: a failure unwound through the toolkit: " +
                         DescriptionOf(failure) + "; the run ends");
  } catch (...) {
  }
  Terminate();
}

void DispatchEvent(FunctionRef<void()> handler) noexcept {
  if (Application) {
    Application->HandleEvent(handler);
    return;
  }
  try {
    handler();
  } catch (...) {
    try {
      WriteToStandardError("a failure outside the run: " + DescriptionOf(std::current_exception()));
    } catch (...) {
    }
  }
}
