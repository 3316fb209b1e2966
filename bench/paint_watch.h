// Counts the paint events of the widgets it filters, so that a benchmark can wait until what it
// measures is on screen.
#pragma once

#include <QEvent>
#include <QObject>
#include <chrono>

class PaintWatch : public QObject {
 public:
  int paints = 0;
  std::chrono::steady_clock::time_point lastPaint;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      lastPaint = std::chrono::steady_clock::now();
    }
    return false;
  }
};
