#include "ui/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <new>

#include "engine/failures.h"
#include "ui/application_title.h"
#include "ui/session_close.h"
#include "ui/startup_show_state.h"

TApplication* Application = nullptr;

namespace {

// The message the error box shows for a failure; a failure that is not one of the system's
// exceptions has an empty message.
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

}  // namespace

// The toolkit's application, with the handling of every event of every window guarded: a
// failure that escapes it ends that event's handling and is shown in the error box.
class GuardedToolkit : public QApplication {
 public:
  GuardedToolkit(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      if (Application) Application->ShowException(std::current_exception());
      return true;
    }
  }
};

TApplication::TApplication(const char* programName)
    : programName_(programName),
      argv_{programName_.data(), nullptr},
      toolkit_(std::make_unique<GuardedToolkit>(argc_, argv_)) {
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON.png")));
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
  presenter_ = std::make_unique<MessageBoxPresenter>();
  // Installed before any window exists, so that a request that comes early still ends the run
  // in order once the event loop takes it.
  CloseOnTermination([this] {
    if (QWidget* mainForm = MainForm()) {
      mainForm->close();
    } else {
      Terminate();
    }
  });
}

TApplication::~TApplication() {
  DestroyForms();
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  QWidget* mainForm = MainForm();
  if (!mainForm) return;
  ShowInStartupState(mainForm, StartupShowState());
  QApplication::exec();
}

void TApplication::Terminate() {
  QCoreApplication::exit(0);
}

void TApplication::HandleEvent(const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

int TApplication::Execute(const std::function<void()>& startUp) noexcept {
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
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    const QPointer<QWidget> activeWindow = QApplication::activeWindow();
    const QPointer<QWidget> focusedControl = QApplication::focusWidget();
    presenter_->Present({title_, ErrorBoxText(MessageOf(failure))});
    if (activeWindow) activeWindow->activateWindow();
    if (focusedControl) focusedControl->setFocus();
  } catch (...) {
  }
}

void DispatchEvent(const std::function<void()>& handler) {
  Application->HandleEvent(handler);
}
