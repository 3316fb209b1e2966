#include "ui/output_list/widget/clipboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "engine/failures.h"
#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/memo.h"

namespace output_list {
namespace {

// The clipboard's text of a copy: the slice taken when the user copied, made into text only when
// someone reads it. The memo it came from pastes the slice itself.
class SliceMimeData : public QMimeData {
 public:
  SliceMimeData(TextSlice slice, const TMemo* origin)
      : slice_(std::move(slice)), origin_(origin), guard_(&origin->Guard()) {}

  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& mimeType) const override {
    return mimeType == QLatin1String("text/plain");
  }

  // Whether this copy was taken from `memo`, which still exists (a slice shares its store's
  // memory and its capacity).
  bool CameFrom(const TMemo* memo) const { return origin_ && origin_ == memo; }
  const TextSlice& Slice() const { return slice_; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType) const override {
    if (mimeType != QLatin1String("text/plain")) return {};
    // The toolkit reads this from deep inside its own frames, for another program too: the
    // reader gets no text, and the user learns why from the error box once the toolkit is done.
    try {
      return FromUtf8(slice_.Text());
    } catch (...) {
      ReportLater();
      return {};
    }
  }

 private:
  void ReportLater() const noexcept {
    try {
      guard_->Post(std::make_exception_ptr(engine::EOutOfMemory()));
    } catch (...) {
      // Not even the report could be made: the reader has no text, as before.
    }
  }

  TextSlice slice_;
  QPointer<const QObject> origin_;
  EventGuard* guard_;
};

}  // namespace

std::string WithLineBreaks(const QString& text) {
  std::string bytes = text.toStdString();
  std::string converted;
  converted.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\r') {
      converted += '\n';
      if (at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
    } else {
      converted += bytes[at];
    }
  }
  return converted;
}

TextSlice SelectionSlice(const EditorState& state) {
  const TextStore& store = state.store;
  const std::uint64_t size = state.SelectionEnd() - state.SelectionBegin();
  const std::uint64_t capacity = store.Capacity();
  const std::uint64_t left = capacity - std::min(capacity, store.StoredBytes());
  // Made text it takes its bytes once more and their UTF-16 form, at most twice as many.
  if (size > left / 3) throw engine::EOutOfMemory();
  return store.Copy(state.SelectionBegin(), state.SelectionEnd());
}

void CopySelection(const EditorState& state, const TMemo& memo) {
  if (!state.HasSelection()) return;
  QGuiApplication::clipboard()->setMimeData(new SliceMimeData(SelectionSlice(state), &memo));
}

void CutSelection(EditorState& state, const TMemo& memo) {
  if (!state.HasSelection()) return;
  CopySelection(state, memo);
  state.ReplaceSelection({}, false);
}

void OfferPrimarySelection(const EditorState& state, const TMemo& memo) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection() || !state.HasSelection()) return;
  clipboard->setMimeData(SelectionMimeData(state, memo), QClipboard::Selection);
}

QMimeData* SelectionMimeData(const EditorState& state, const TMemo& memo) {
  return new SliceMimeData(state.store.Copy(state.SelectionBegin(), state.SelectionEnd()), &memo);
}

void Paste(EditorState& state, const TMemo& memo, QClipboard::Mode mode) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // A copy of this list, as it was taken, goes back in as its slice: however large, no bytes
  // are made of it.
  if (const auto* ours = dynamic_cast<const SliceMimeData*>(clipboard->mimeData(mode));
      ours && ours->CameFrom(&memo)) {
    if (!ours->Slice().Empty()) {
      state.Replace(state.SelectionBegin(), state.SelectionEnd(), ours->Slice());
    }
    return;
  }
  const QString text = clipboard->text(mode);
  if (text.isEmpty()) return;
  state.ReplaceSelection(WithLineBreaks(text), false);
}

}  // namespace output_list
