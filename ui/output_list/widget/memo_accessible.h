// The output list as assistive technology sees it: its text, caret and selection through the
// toolkit's text and editable-text interfaces, with offsets found by the store (never by making
// the whole text), and the events that tell a screen reader what changed.
#pragma once

#include <QAccessibleWidget>
#include <cstdint>

class TMemo;

class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
 public:
  explicit MemoAccessible(TMemo* memo);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text type) const override;

  // The text interface. Offsets count UTF-16 units, as the toolkit's characters do.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // The editable-text interface: each call is one edit of the user's, undone as one step.
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

  // The text's first UTF-16 unit that offset 0 stands for (see the .cpp).
  static std::uint64_t WindowBase(std::uint64_t totalUtf16, std::uint64_t caretUtf16);

 private:
  TMemo* Memo() const;
  std::uint64_t Base() const;
  int Count() const;
  int ToOffset(std::uint64_t byteOffset) const;
  std::uint64_t ToByte(int offset) const;
  // The stretch [*start, *end) of the given kind that holds `offset`, in offsets.
  void UnitAt(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const;
};

// Makes the toolkit's accessibility use MemoAccessible for every output list, and has every
// output list send its text, caret and selection events while accessibility is active.
void InstallMemoAccessibility();

// The memo's events go to the toolkit while assistive technology listens (QAccessible::
// isActive()). A sink set here takes every one of them instead, listening or not: tests record
// them so, where the platform has no accessibility bridge to make the toolkit listen.
using MemoEventSink = void (*)(QAccessibleEvent* event);
void SetMemoEventSink(MemoEventSink sink);
