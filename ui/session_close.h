// The desktop session's request to end the program (SIGTERM, as at log-out) closes the main
// window, so the run ends as when the user closes it.
#pragma once

class QWidget;

void CloseOnTermination(QWidget* mainForm);
