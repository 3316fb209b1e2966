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

  // The text one answer carries at most, in UTF-16 units (at most 3 MiB as the bus's UTF-8). A
  // D-Bus message holds at most 128 MiB, and a reply beyond that makes the bus drop the program
  // for good.
  static constexpr int kLongestAnswer = 1 << 20;
  // The text a change's event carries at most: a longer change is told by its beginning.
  static constexpr int kLongestAnnouncedText = 4096;

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text type) const override;

  // The text interface. Offsets count UTF-16 units, as the toolkit's characters do. No answer
  // carries more text than the bus to assistive technology can: a longer stretch, or a longer
  // word, sentence or paragraph, is given by its beginning, with the offsets of the whole.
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

// The changes of the text as the memo announces them: the text of the event is the change's
// beginning (a removal's, as blanks), its Length() the whole change's in UTF-16 units.
class MemoTextInsertEvent : public QAccessibleTextInsertEvent {
 public:
  MemoTextInsertEvent(TMemo* memo, int position, const QString& beginning, int length);
  int Length() const { return length_; }

 private:
  int length_;
};

class MemoTextRemoveEvent : public QAccessibleTextRemoveEvent {
 public:
  MemoTextRemoveEvent(TMemo* memo, int position, const QString& beginning, int length);
  int Length() const { return length_; }

 private:
  int length_;
};

// Makes the toolkit's accessibility use MemoAccessible for every output list, and has every
// output list send its text, caret and selection events while accessibility is active.
void InstallMemoAccessibility();

// The memo's events go to the toolkit while assistive technology listens (QAccessible::
// isActive()). A sink set here takes every one of them instead, listening or not: tests record
// them so, where the platform has no accessibility bridge to make the toolkit listen.
using MemoEventSink = void (*)(QAccessibleEvent* event);
void SetMemoEventSink(MemoEventSink sink);
