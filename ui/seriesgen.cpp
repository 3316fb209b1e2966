// The entry point: creates the main window, then the line-count window, and runs the event loop.
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/toolkit/application.h"

int main(int, char** argv) {
  TApplication application(argv[0]);
  Application = &application;
  return application.Execute([&] {
    application.Initialize();
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    application.Run();
  });
}
