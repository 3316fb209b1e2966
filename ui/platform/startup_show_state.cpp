/*
 * Reports Default as the start-up state and shows the main form in whichever state it is handed.
 */
#include "ui/platform/startup_show_state.h"

#include <QWidget>

TShowState StartupShowState() {
  return TShowState::Default;
}

void ShowInStartupState(QWidget* mainForm, TShowState state) {
  switch (state) {
    case TShowState::Maximized:
      mainForm->showMaximized();
      return;
    case TShowState::MinimizedNoActivate:
      // Must precede showing, as the attribute is consulted then.
      mainForm->setAttribute(Qt::WA_ShowWithoutActivating);
      mainForm->showMinimized();
      return;
    case TShowState::Default:
      mainForm->show();
      return;
  }
}
