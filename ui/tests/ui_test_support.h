// What the window tests share: a main() that runs a Qt Test object inside the program's own
// application object, an error presenter that records the boxes instead of showing them, the
// windows set up as at start-up, the watch of a long series output, a closer for real modal
// windows, and a capture of standard error.
#pragma once

#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "engine/template_row.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/error_box.h"

class RecordingPresenter : public ErrorPresenter {
 public:
  explicit RecordingPresenter(std::vector<ErrorBox>& boxes) : boxes_(boxes) {}
  void Present(const ErrorBox& box) override { boxes_.push_back(box); }

 private:
  std::vector<ErrorBox>& boxes_;
};

// Puts a recording presenter in the application and gives the list it records into.
inline std::vector<ErrorBox>& RecordErrorBoxes() {
  static std::vector<ErrorBox> boxes;
  boxes.clear();
  Application->SetErrorPresenter(std::make_unique<RecordingPresenter>(boxes));
  return boxes;
}

// The two windows as the start-up creates them, from an empty template row, with the error boxes
// recorded and the main window shown. False when the main window was never exposed.
[[nodiscard]] inline bool StartWindows() {
  MainTemplateRow = engine::TemplateRow();
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  RecordErrorBoxes();
  Form1->show();
  return QTest::qWaitForWindowExposed(Form1);
}

// Ends what StartWindows began, as the end of the run does.
inline void EndWindows() {
  Application->DestroyForms();
}

// Where the rows of the memo's line `line` begin as it shows them: an offset whose box stands
// lower than the one before it starts a row. The line must be on screen.
inline std::vector<std::uint64_t> RowStarts(const TMemo* memo, std::uint64_t line) {
  const output_list::TextStore& store = memo->Store();
  std::vector<std::uint64_t> starts{store.LineStart(line)};
  int y = memo->CharacterRect(starts.front()).top();
  for (std::uint64_t offset = starts.front() + 1; offset < store.LineEnd(line); ++offset) {
    const int top = memo->CharacterRect(offset).top();
    if (top > y) starts.push_back(offset);
    y = top;
  }
  return starts;
}

// Which cells are flagged, as a string of 18 digits in cell order.
inline QString Flags() {
  QString flags;
  for (int cell = 1; cell <= engine::kCellCount; ++cell) {
    flags += QString::number(MainTemplateRow.ModifyFlag(cell));
  }
  return flags;
}

inline QString OnlyFlag(int cell) {
  QString flags(engine::kCellCount, QLatin1Char('0'));
  flags[cell - 1] = QLatin1Char('1');
  return flags;
}

// How long a test waits for one thing before it gives up.
inline constexpr int kGiveUpMilliseconds = 60000;

// Closes the next modal window that opens, from the event loop, after `inspect` has looked at
// it; a dialog is rejected, any other window closed. Should none open within the timeout, every
// dialog still shown is closed and Came() stays false: a test waiting in a box's exec() then fails
// instead of hanging.
class ModalWindowCloser {
 public:
  explicit ModalWindowCloser(std::function<void(QWidget*)> inspect = {}, int timeoutMs = 10000)
      : inspect_(std::move(inspect)), timeoutMs_(timeoutMs) {
    clock_.start();
    timer_.setInterval(10);
    timer_.callOnTimeout([this] { Poll(); });
    timer_.start();
  }

  bool Came() const { return came_; }

 private:
  void Poll() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer_.stop();
      came_ = true;
      if (inspect_) inspect_(modal);
      // The inspection may have closed it already.
      if (QApplication::activeModalWidget() == modal) Close(modal);
    } else if (clock_.elapsed() > timeoutMs_) {
      timer_.stop();
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<QDialog*>(window)) Close(window);
      }
    }
  }

  static void Close(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
      dialog->reject();
    } else {
      window->close();
    }
  }

  std::function<void(QWidget*)> inspect_;
  int timeoutMs_;
  QElapsedTimer clock_;
  QTimer timer_;
  bool came_ = false;
};

// Ends the event loop with the exit code 1 should it still run after `timeoutMs`: a test that
// runs the loop then fails instead of hanging. Stopped when it goes out of scope.
class LoopGuard {
 public:
  explicit LoopGuard(int timeoutMs = 10000) {
    timer_.setSingleShot(true);
    timer_.callOnTimeout([this] {
      fired_ = true;
      QCoreApplication::exit(1);
    });
    timer_.start(timeoutMs);
  }

  bool Fired() const { return fired_; }

 private:
  QTimer timer_;
  bool fired_ = false;
};

// Takes what is written to standard error while it lives, in place of the terminal.
class StandardErrorCapture {
 public:
  StandardErrorCapture() : file_(std::tmpfile()) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    if (file_) ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StandardErrorCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    if (file_) std::fclose(file_);
  }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Everything written so far.
  QString Text() const {
    std::fflush(stderr);
    if (!file_) return {};
    QByteArray text;
    std::rewind(file_);
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
      text.append(buffer, static_cast<qsizetype>(read));
    }
    std::fseek(file_, 0, SEEK_END);
    return QString::fromUtf8(text);
  }

 private:
  std::FILE* file_;
  int saved_ = -1;
};

#define SERIESGEN_UI_TEST_MAIN(TestClass)    \
  int main(int argc, char** argv) {          \
    TApplication application(argv[0]);       \
    Application = &application;              \
    TestClass tests;                         \
    return QTest::qExec(&tests, argc, argv); \
  }
