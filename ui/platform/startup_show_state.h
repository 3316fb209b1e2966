// The show state the process was started with, as far as the platform hands one over.
#pragma once

class QWidget;

enum class TShowState { Default, Maximized, MinimizedNoActivate };

// X11 and Wayland give a new process no show state, so this is Default there.
TShowState StartupShowState();

// Shows the main window: maximised or minimised for those two states, otherwise in the state of
// its layout.
void ShowInStartupState(QWidget* mainForm, TShowState state);
