// Series output through the real main window into its output list, offscreen: seconds and peak
// memory for a count of lines given on the command line (one million by default).
#include <sys/resource.h>

#include <QTextDocument>
#include <chrono>
#include <cstdio>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/application.h"

namespace {

double PeakResidentMebibytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString count = argc > 1 ? argv[1] : "1000000";
  TApplication application(argv[0]);
  Application = &application;
  application.CreateForm(Form1);
  application.CreateForm(Form2);
  Form1->show();

  // The worked example: ITEM, 5, -A; cell 2 varies by + 3.
  Form1->Edit1->setText("ITEM");
  Form1->Edit2->setText("5");
  Form1->Edit3->setText("-A");
  Form1->Button1->click();
  Form1->Edit2MouseDown(Form1->Edit2, Qt::LeftButton, {}, 0, 0);
  Form1->Edit20->setText("+");
  Form1->Edit21->setText("3");
  Form2->Edit1->setText(count);

  const double memoryBefore = PeakResidentMebibytes();
  const auto begin = std::chrono::steady_clock::now();
  Form1->Button4->click();
  const auto end = std::chrono::steady_clock::now();

  const double seconds = std::chrono::duration<double>(end - begin).count();
  const double lines = count.toDouble();
  std::printf("window output: %.0f lines into the memo in %.2f s (%.2f million lines per second)\n",
              lines, seconds, lines / seconds / 1e6);
  std::printf("  memo holds %lld lines; peak memory %.0f MiB (%.0f MiB before)\n",
              static_cast<long long>(Form1->Memo1->Store().LineCount() - 1),
              PeakResidentMebibytes(), memoryBefore);
  return 0;
}
