// The names assistive technology gives the fields of both windows and the output list, in the
// interface's language: the cells by their number in the row, the other fields by their role.
// The buttons are called by their captions.
#include <QAccessible>
#include <QTest>
#include <utility>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/tests/ui_test_support.h"

// Asks the toolkit's accessibility interface, not the widgets' own properties, so the tests see
// what a screen reader would be told. Qt Test runs init and cleanup around each data row, so each
// row gets fresh windows.
class AccessibleNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(StartWindows()); }

  void cleanup() { EndWindows(); }

  void controlsAreNamed_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    // Cells count from 1, as do their object names: cell 3 is Edit3 and is called 第 3 格.
    for (int cell = 1; cell <= engine::kCellCount; ++cell) {
      QTest::addRow("cell %d", cell)
          << "Form1" << QString("Edit%1").arg(cell) << QString("第 %1 格").arg(cell)
          << static_cast<int>(QAccessible::EditableText);
    }
    QTest::newRow("start") << "Form1"
                           << "Edit19"
                           << "起始值" << static_cast<int>(QAccessible::EditableText);
    QTest::newRow("operator") << "Form1"
                              << "Edit20"
                              << "運算符號" << static_cast<int>(QAccessible::EditableText);
    QTest::newRow("step") << "Form1"
                          << "Edit21"
                          << "步進值" << static_cast<int>(QAccessible::EditableText);
    QTest::newRow("output list") << "Form1"
                                 << "Memo1"
                                 << "輸出清單" << static_cast<int>(QAccessible::EditableText);
    // Edit1 and Button1 exist in both windows, so the window column is needed to tell this field
    // from the first cell.
    QTest::newRow("count") << "Form2"
                           << "Edit1"
                           << "輸出行數" << static_cast<int>(QAccessible::EditableText);
    QTest::newRow("memorize") << "Form1"
                              << "Button1"
                              << "記憶" << static_cast<int>(QAccessible::Button);
    QTest::newRow("ok") << "Form2"
                        << "Button1"
                        << "確定" << static_cast<int>(QAccessible::Button);
  }

  void controlsAreNamed() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    // The cast gives both branches the common type QWidget*; the two form classes have no implicit
    // conversion to each other.
    QWidget* form = window == "Form1" ? static_cast<QWidget*>(Form1) : Form2;
    auto* widget = form->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(static_cast<int>(accessible->role()), role);
  }

  // Names tell controls apart: every control the keyboard reaches has one, no two of a window
  // the same.
  void namesAreDistinct() {
    // The numbers are exact counts of the controls that take the focus. Adding or removing such a
    // control in a window means changing its number here.
    const std::pair<QWidget*, int> windows[] = {{Form1, 27}, {Form2, 2}};
    // The list of names starts empty for each window, so the same name may occur once in both.
    // findChildren also looks inside nested containers.
    for (const auto& [form, controls] : windows) {
      QStringList names;
      for (QWidget* widget : form->findChildren<QWidget*>()) {
        // Qt::NoFocus is 0, so this passes over labels and other widgets without a focus policy.
        if (!widget->focusPolicy()) continue;  // what the keyboard cannot reach
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        const QString name = accessible->text(QAccessible::Name);
        // The object name is printed here because the accessible name, being empty, would not
        // identify the control.
        QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName()));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
      }
      QCOMPARE(names.size(), controls);
    }
  }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file
// rather than in a header.
SERIESGEN_UI_TEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
