// The main window's field binding: the copies it reads the start, operator, step and count
// fields from give exactly what the controls hold after every kind of change.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <functional>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"

namespace {

// A change of a field's text; `read` reads it through the binding in between, where the change
// must be seen against a copy made mid-way. Each makes the text differ from the last read.
using Change = std::function<void(QLineEdit*, const std::function<void()>& read)>;

struct Field {
  const char* name;
  std::function<QLineEdit*()> control;
  std::function<engine::Text()> read;
};

const Field kFields[] = {
    {"start", [] { return Form1->Edit19; }, [] { return Form1->FieldBinding().StartText(); }},
    {"operator", [] { return Form1->Edit20; }, [] { return Form1->FieldBinding().OperatorText(); }},
    {"step", [] { return Form1->Edit21; }, [] { return Form1->FieldBinding().StepText(); }},
    {"count", [] { return Form2->Edit1; }, [] { return Form1->FieldBinding().CountText(); }},
};

}  // namespace

Q_DECLARE_METATYPE(Change)

class ControlFieldsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    MainTemplateRow = engine::TemplateRow();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    RecordErrorBoxes();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
  }

  void cleanup() { Application->DestroyForms(); }

  void readsFollowEveryChange_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("typing") << Change(
        [](QLineEdit* field, const std::function<void()>&) { QTest::keyClicks(field, "12"); });
    QTest::newRow("set by the program")
        << Change([](QLineEdit* field, const std::function<void()>&) { field->setText("輸出 7"); });
    QTest::newRow("backspace") << Change([](QLineEdit* field, const std::function<void()>&) {
      field->end(false);
      QTest::keyClick(field, Qt::Key_Backspace);
    });
    QTest::newRow("undo") << Change([](QLineEdit* field, const std::function<void()>& read) {
      QTest::keyClicks(field, "9");
      read();
      field->undo();
    });
    QTest::newRow("paste") << Change([](QLineEdit* field, const std::function<void()>&) {
      QApplication::clipboard()->setText("-5");
      field->paste();
    });
    QTest::newRow("cleared") << Change(
        [](QLineEdit* field, const std::function<void()>&) { field->clear(); });
    QTest::newRow("an input method's commit")
        << Change([](QLineEdit* field, const std::function<void()>&) {
             QInputMethodEvent event;
             event.setCommitString("三");
             QCoreApplication::sendEvent(field, &event);
           });
  }

  void readsFollowEveryChange() {
    QFETCH(Change, change);
    for (const Field& field : kFields) {
      QLineEdit* control = field.control();
      control->setFocus();
      control->setText("start 1");
      // Read once, so that the copy is made before the change.
      QCOMPARE(field.read(), control->text().toStdString());
      change(control, [&] { QCOMPARE(field.read(), control->text().toStdString()); });
      QVERIFY2(field.read() == control->text().toStdString(), field.name);
      QVERIFY2(field.read() == control->text().toStdString(), field.name);
    }
  }
};

SERIESGEN_UI_TEST_MAIN(ControlFieldsTest)
#include "control_fields_test.moc"
