// One report for a spell of failures, so that a failure that repeats (a paint that keeps
// failing, failures posted before the box for the first has opened) is never a cascade of boxes.
#pragma once

#include <exception>
#include <utility>

// The first failure of a spell is reported; those after it are dropped until the spell ends.
class ReportOnce {
 public:
  // Whether `failure` is the first of a spell, to be reported; it is then kept until End.
  bool First(std::exception_ptr failure) noexcept {
    if (standing_) return false;
    standing_ = true;
    first_ = std::move(failure);
    return true;
  }
  // Whether a spell stands: a failure now would be dropped.
  bool Standing() const noexcept { return standing_; }
  // Ends the spell, the next failure reported again; gives the spell's first failure.
  std::exception_ptr End() noexcept {
    standing_ = false;
    return std::exchange(first_, nullptr);
  }

 private:
  bool standing_ = false;
  std::exception_ptr first_;
};
