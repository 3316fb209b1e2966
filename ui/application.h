// The application object of the run: it creates and owns the windows, runs the event loop,
// reports every failure of an event handler in the error box, and ends the run.
#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/error_box.h"

class GuardedToolkit;

class TApplication {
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
  template <class Form>
  void CreateForm(Form*& reference) {
    auto* form = new Form;
    reference = form;
    forms_.push_back({form, [&reference] { reference = nullptr; }});
  }

  QWidget* MainForm() const { return forms_.empty() ? nullptr : forms_.front().form; }

  // Shows the main window and runs the event loop until the run is terminated.
  void Run();

  // Asks the event loop to end; nothing is asked and nothing is saved.
  void Terminate();

  // Runs an event handler. A failure that escapes it is shown in the error box and the run goes
  // on; whatever the handler changed before it stays changed.
  void HandleEvent(const std::function<void()>& handler) noexcept;

  // Runs the entry point's start-up; a failure that escapes it is shown in the error box, which
  // ends the run. Always gives the exit code 0.
  int Execute(const std::function<void()>& startUp) noexcept;

  // Hides and destroys the windows, the last created first.
  void DestroyForms();

  void SetErrorPresenter(std::unique_ptr<ErrorPresenter> presenter);

  // Shows a failure in the error box: the message with a "." by the box's rule, the title as the
  // caption, one OK button and the stop icon. The window that was active gets the focus back.
  void ShowException(const std::exception_ptr& failure) noexcept;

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
};

// The one application object, for the whole run.
extern TApplication* Application;

// Runs an event handler of a control through the application's guard.
void DispatchEvent(const std::function<void()>& handler);
