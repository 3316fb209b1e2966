// The application object of the run: it creates and owns the windows, runs the event loop,
// reports every failure of an event handler in the error box, and ends the run.
//
// Failures are caught in one place: every call from the toolkit into our code runs through
// DispatchEvent, so no failure of ours unwinds through the toolkit's frames. Whatever still
// reaches the toolkit's delivery of an event is a fault of the program: it is written to standard
// error and the run ends (see ReportFault), since the toolkit's state can no longer be trusted.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/guard/event_guard.h"
#include "ui/guard/function_ref.h"
#include "ui/guard/report_once.h"
#include "ui/toolkit/error_box.h"

class GuardedToolkit;

// It is also the guard the widgets are handed (EventGuard).
class TApplication : public EventGuard {
 public:
  // Only the program's name reaches the toolkit: the program takes no command-line arguments.
  explicit TApplication(const char* programName);
  // The end of the run: the windows are destroyed, the last created first.
  ~TApplication();

  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The caption of the error box, derived from the executable's file name.
  const QString& Title() const { return title_; }

  // Kept for the shape of the entry point; there is nothing to prepare.
  void Initialize() {}

  // Creates a window owned by the application and stores it into `reference`; the first window
  // created is the main window. A failure in its construction passes on to the caller.
  // The reference is a global of the window's unit, which outlives the application.
  template <class Form>
  void CreateForm(Form*& reference) {
    forms_.reserve(forms_.size() + 1);  // so that the window, once made, is surely kept
    auto* form = new Form;
    // The window system's window is made now, while the start-up has the memory for it: made at
    // the first show, it converts the icon into images of every size, and the toolkit crashes
    // where memory for them has run out by then.
    form->winId();
    reference = form;
    Form** cleared = &reference;
    forms_.push_back({form, [cleared] { *cleared = nullptr; }});
  }

  QWidget* MainForm() const { return forms_.empty() ? nullptr : forms_.front().form; }

  // Shows the main window and runs the event loop until the run is terminated. After a fault
  // (see ReportFault) it returns at once.
  void Run();

  // Asks the event loop to end; nothing is asked and nothing is saved.
  void Terminate();

  // Runs an event handler: the one guard of the system. A failure that escapes it is shown in the
  // error box and the run goes on; whatever the handler changed before it stays changed.
  void HandleEvent(FunctionRef<void()> handler) noexcept override;

  // Shows `failure` in the error box once the current event is handled; failures posted before
  // that box opens are shown as the first of them.
  void Post(std::exception_ptr failure) noexcept override;

  // Runs the entry point's start-up; a failure that escapes it is shown in the error box, which
  // ends the run. Always gives the exit code 0.
  int Execute(FunctionRef<void()> startUp) noexcept;

  // Hides and destroys the windows, the last created first.
  void DestroyForms();

  void SetErrorPresenter(std::unique_ptr<ErrorPresenter> presenter);

  // Shows a failure in the error box: the message with a "." by the box's rule, the title as the
  // caption, one OK button and the stop icon. The window that was active gets the focus back. A
  // failure that is not one of the system's exceptions is also written to standard error, so that
  // it can be traced; after a fault nothing is shown, it is only written.
  void ShowException(const std::exception_ptr& failure) noexcept;

  // A failure that unwound through the toolkit's own frames: written to standard error, and the
  // event loop is left, so that the run ends in order (the windows destroyed, the exit code 0)
  // without using any window on the toolkit's broken state.
  void ReportFault(const std::exception_ptr& failure) noexcept;

  // How many faults reached the toolkit's delivery of an event in this run.
  int Faults() const { return faults_; }

 private:
  struct OwnedForm {
    QWidget* form;
    std::function<void()> clearReference;
  };

  std::string programName_;
  int argc_ = 1;
  char* argv_[2];
  std::unique_ptr<GuardedToolkit> toolkit_;
  QString title_;
  std::unique_ptr<ErrorPresenter> presenter_;
  std::vector<OwnedForm> forms_;
  int faults_ = 0;
  ReportOnce posted_;
  // Address space kept back for the error box: released while a box is shown, so that it can
  // still be made when memory has run out, and taken again once it is closed.
  void* memoryReserve_ = nullptr;
  bool presenting_ = false;
};

// The one application object, for the whole run.
extern TApplication* Application;

// The guarded dispatch: every place where the toolkit calls into our code (the controls' events
// and the event handlers of our own widgets) runs its work through it. Taking the work allocates
// nothing, so the guard is armed before anything can fail. Without an application (a test of a
// layer alone) a failure is written to standard error.
void DispatchEvent(FunctionRef<void()> handler) noexcept;
