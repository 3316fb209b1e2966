// What the window tests share: a main() that runs a Qt Test object inside the program's own
// application object, and an error presenter that records the boxes instead of showing them.
#pragma once

#include <QTest>
#include <memory>
#include <vector>

#include "ui/application.h"
#include "ui/error_box.h"

class RecordingPresenter : public ErrorPresenter {
 public:
  explicit RecordingPresenter(std::vector<ErrorBox>& boxes) : boxes_(boxes) {}
  void Present(const ErrorBox& box) override { boxes_.push_back(box); }

 private:
  std::vector<ErrorBox>& boxes_;
};

// Puts a recording presenter in the application and gives the list it records into.
inline std::vector<ErrorBox>& RecordErrorBoxes() {
  static std::vector<ErrorBox> boxes;
  boxes.clear();
  Application->SetErrorPresenter(std::make_unique<RecordingPresenter>(boxes));
  return boxes;
}

#define SERIESGEN_UI_TEST_MAIN(TestClass)    \
  int main(int argc, char** argv) {          \
    TApplication application(argv[0]);       \
    Application = &application;              \
    TestClass tests;                         \
    return QTest::qExec(&tests, argc, argv); \
  }
