// What the windows tell the window manager of an X11 desktop beyond what the toolkit says: that a
// window stays where it is, that it has no taskbar entry, that a box offers closing only. On other
// platforms these do nothing.
#pragma once

class QWidget;

// Each is given while the window is not shown, from its show event: the window manager reads the
// hints when the window is mapped, and forgets a window's state when it hides.

// The window can be neither moved nor resized by the window manager (Alt+drag included); it may
// still be closed. It has no decorations.
void HintFixedInPlace(QWidget* window) noexcept;

// The window has no entry of its own in the taskbar or the pager.
void HintNoTaskbarEntry(QWidget* window) noexcept;

// A message box: title bar and border, moved and closed only, no minimise or maximise.
void HintMessageBox(QWidget* window) noexcept;

// The window's caption is truly empty: the toolkit puts the program's name in the place of an
// empty title, which the window manager would show.
void HintEmptyCaption(QWidget* window) noexcept;
