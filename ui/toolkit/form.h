// A designed top-level window: fixed position and client size, background colour, font and flat
// controls placed at pixel positions in its client area.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include "ui/platform/system_colors.h"

class QScrollArea;

struct TFormDesign {
  QString caption;
  QPoint position;  // of the outer frame, on the screen
  QSize clientSize;
  TColor color;
  bool borderless = false;
  // Scroll bars appear while the client area is smaller than the controls' extent.
  bool autoScroll = false;
};

class TForm : public QWidget {
 public:
  explicit TForm(const TFormDesign& design);

  // The parent of the window's controls; positions are pixels from its top left corner.
  QWidget* ClientArea() const { return clientArea_; }

 protected:
  // Sizes the scrolled client area to the right and bottom edges of the controls.
  void FitScrollRangeToControls();

  // The window manager gets the window's hints as the window appears: a borderless window stays
  // in place at its size, and only the main window has a taskbar entry.
  void showEvent(QShowEvent* event) override;

  // Closing hides the window and gives the activation to the main window; closing the
  // application's main window ends the run instead.
  void closeEvent(QCloseEvent* event) override;

  // The other windows follow the main window: minimising it takes them off the screen with it,
  // and restoring it brings back those that were shown.
  void changeEvent(QEvent* event) override;

 private:
  void FollowMainForm(bool minimised);

  bool borderless_;
  bool hiddenWithMainForm_ = false;
  QWidget* clientArea_;
  QScrollArea* scrollArea_ = nullptr;
};

// The window font: "MS Sans Serif" 11 pixels high where it exists, else a Latin sans, with a
// CJK font behind both for the Chinese captions.
QFont DesignedFont();
