// The entry point: creates the main window, then the line-count window, and runs the event loop.
// Before the application object is made it settles the display platform and checks that a
// display can be opened there, so that a start-up that cannot complete ends with one line that
// says why (and the status 1) rather than the toolkit's abort.
#include <cstdio>
#include <string>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/platform/address_space.h"
#include "ui/platform/display_platform.h"
#include "ui/platform/startup_guard.h"
#include "ui/platform/toolkit_settings.h"
#include "ui/toolkit/application.h"

namespace {

// The name the program was started under, for the lines it writes before it has a title.
std::string ProgramName(const char* path) {
  const std::string invoked = path ? path : "";
  const auto slash = invoked.rfind('/');
  const std::string name = slash == std::string::npos ? invoked : invoked.substr(slash + 1);
  return name.empty() ? "seriesgen" : name;
}

}  // namespace

int main(int, char** argv) {
  const std::string programName = ProgramName(argv[0]);
  // Before anything of the toolkit is loaded or made: past this point a tight limit strikes
  // anywhere.
  if (const std::string problem = AddressSpaceProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s: cannot start: %s\n", programName.c_str(), problem.c_str());
    return 1;
  }
  ShareOneHeapUnderALimit();
  StartUpGuard startUp(programName);
  IgnoreUnusableToolkitSettings(programName);
  ChooseDisplayPlatform();
  if (const std::string problem = DisplayProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), problem.c_str());
    return 1;
  }
  TApplication application(argv[0]);
  Application = &application;
  startUp.EndWhenTheLoopRuns();
  return application.Execute([&] {
    application.Initialize();
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    application.Run();
  });
}
