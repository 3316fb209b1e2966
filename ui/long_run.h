// A series output that takes long: after about half a second a progress window with a cancel
// button shows how far it is, the windows repaint meanwhile, and input to them stays blocked as
// while the error box is open, so no field changes and no other handler starts.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "ui/toolkit/application.h"

class QWidget;

class TProgressWindow;

// The handler of a series output holds one for as long as the output runs and hands it to the
// field binding, which reports the output's progress to it.
class LongRun : public QObject {
 public:
  LongRun();
  ~LongRun() override;
  LongRun(const LongRun&) = delete;
  LongRun& operator=(const LongRun&) = delete;

  // `done` of `total` lines are made. The windows repaint from the first report on, every
  // kRepaintInterval, and the progress shows once kQuietTime has passed; true once the user has
  // asked to stop (the cancel button, or a close request of the main window). Cheap enough to be
  // asked every few milliseconds.
  bool Update(std::int64_t done, std::int64_t total);

  bool CancelRequested() const { return cancelRequested_; }
  void RequestCancel() { cancelRequested_ = true; }

  // How long a run goes before its progress shows, and how often the windows repaint.
  static constexpr std::chrono::milliseconds kQuietTime{500};
  static constexpr std::chrono::milliseconds kRepaintInterval{30};

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  using Clock = std::chrono::steady_clock;

  bool TakesInput(QObject* receiver) const;
  bool ProgressShown() const;

  Clock::time_point began_;
  std::optional<Clock::time_point> lastEvents_;
  bool cancelRequested_ = false;
  // No handler starts and no control takes input while the run lives.
  std::optional<InputHold> inputHold_;
  QPointer<QWidget> activeWindow_;
  QPointer<QWidget> focusedControl_;
  std::unique_ptr<TProgressWindow> window_;
};
