// The main window's field binding: a series output reads the start, step and count fields as the
// controls hold them after every kind of change, as the message of a text it cannot convert shows.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <functional>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"

namespace {

// A change of a field's text, after which it is still no integer.
using Change = std::function<void(QLineEdit*)>;

struct Field {
  const char* name;
  std::function<QLineEdit*()> control;
};

// In the order series output converts them, so that each is the first to fail when the ones
// before it hold integers.
const Field kFields[] = {
    {"start", [] { return Form1->Edit19; }},
    {"step", [] { return Form1->Edit21; }},
    {"count", [] { return Form2->Edit1; }},
};

}  // namespace

Q_DECLARE_METATYPE(Change)

class ControlFieldsTest : public QObject {
  Q_OBJECT

 private:
  std::vector<ErrorBox>* boxes_ = nullptr;

 private slots:
  void init() {
    QVERIFY(StartWindows());
    boxes_ = &RecordErrorBoxes();
  }

  void cleanup() { EndWindows(); }

  void readsFollowEveryChange_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("typing") << Change([](QLineEdit* field) { QTest::keyClicks(field, "12"); });
    QTest::newRow("set by the program")
        << Change([](QLineEdit* field) { field->setText("輸出 7"); });
    QTest::newRow("backspace") << Change([](QLineEdit* field) {
      field->end(false);
      QTest::keyClick(field, Qt::Key_Backspace);
    });
    QTest::newRow("undo") << Change([](QLineEdit* field) {
      QTest::keyClicks(field, "9");
      field->undo();
    });
    QTest::newRow("paste") << Change([](QLineEdit* field) {
      QApplication::clipboard()->setText("-5");
      field->paste();
    });
    QTest::newRow("cleared") << Change([](QLineEdit* field) { field->clear(); });
    QTest::newRow("an input method's commit") << Change([](QLineEdit* field) {
      QInputMethodEvent event;
      event.setCommitString("三");
      QCoreApplication::sendEvent(field, &event);
    });
  }

  void readsFollowEveryChange() {
    QFETCH(Change, change);
    Form1->Edit20->setText("+");
    for (const Field& field : kFields) {
      for (const Field& other : kFields) other.control()->setText("1");
      QLineEdit* control = field.control();
      control->setFocus();
      control->setText("start 1");
      // Output once before the change, so that any copy of the text would be made before it.
      QTest::mouseClick(Form1->Button4, Qt::LeftButton);
      change(control);
      boxes_->clear();
      QTest::mouseClick(Form1->Button4, Qt::LeftButton);
      QVERIFY2(boxes_->size() == 1, field.name);
      QCOMPARE(boxes_->front().text, "'" + control->text() + "' is not a valid integer value.");
    }
  }
};

SERIESGEN_UI_TEST_MAIN(ControlFieldsTest)
#include "control_fields_test.moc"
