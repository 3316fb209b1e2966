#include "ui/output_list/widget/clipboard.h"

#include <QByteArrayView>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/failures.h"
#include "ui/output_list/store/chunk_budget.h"
#include "ui/output_list/widget/editor_state.h"
#include "ui/output_list/widget/memo.h"
#include "ui/output_list/widget/text_conversion.h"
#include "ui/platform/foreign_selection.h"

namespace output_list {
namespace {

// The clipboard's text of a copy: the slice taken when the user copied, made into text only when
// someone reads it. The memo it came from pastes the slice itself.
class SliceMimeData : public QMimeData {
 public:
  SliceMimeData(TextSlice slice, const TMemo* origin) : slice_(std::move(slice)), origin_(origin) {}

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
    // The toolkit reads this from deep inside its own frames, mostly for another program that
    // asked for the selection: too large to be made text, it gets none, and since the user did
    // nothing here, nothing is shown here either.
    try {
      return FromUtf8(slice_.Text());
    } catch (...) {
      return {};
    }
  }

 private:
  TextSlice slice_;
  QPointer<const QObject> origin_;
};

// Another program's text, in UTF-8, in place of the selection. Valid UTF-8 is mended where it
// lies, with no copy beside it; any other text is taken as the toolkit takes it, its faulty
// sequences replaced.
void InsertForeignText(EditorState& state, std::string text) {
  if (text.empty()) return;
  if (!QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8()) {
    state.ReplaceSelection(WithLineBreaks(FromUtf8(text)), false);
    return;
  }
  state.ReplaceSelection(WithLineBreaks(std::move(text)), false);
}

}  // namespace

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
  // Another X client's text comes by our own transfer: it holds the text once, where the
  // toolkit's holds its bytes and their UTF-16 form, and a text with no room for it fails to
  // allocate here, in our frames, which the user is shown.
  if (std::optional<std::string> foreign = ForeignSelectionText(mode)) {
    InsertForeignText(state, std::move(*foreign));
    return;
  }
  InsertMimeData(state, memo, QGuiApplication::clipboard()->mimeData(mode));
}

// Texts of this many units and more are put in a block at a time; shorter ones are folded in
// with their small neighbours as typed text is.
constexpr qsizetype kLongText = 2 * kChunkBytes;

void InsertMimeData(EditorState& state, const TMemo& memo, const QMimeData* data) {
  if (!data) return;
  // A copy of this list, as it was taken, goes back in as its slice: however large, no bytes
  // are made of it.
  if (const auto* ours = dynamic_cast<const SliceMimeData*>(data); ours && ours->CameFrom(&memo)) {
    if (!ours->Slice().Empty()) {
      state.Replace(state.SelectionBegin(), state.SelectionEnd(), ours->Slice());
    }
    return;
  }
  const QString text = data->text();
  if (text.isEmpty()) return;
  // A long text goes in as the blocks its conversion makes, which the store keeps as they are.
  if (text.size() >= kLongText) {
    if (std::optional<std::vector<std::string>> blocks = StoredBlocksOf(text)) {
      state.Replace(state.SelectionBegin(), state.SelectionEnd(),
                    state.store.SliceOf(std::move(*blocks)));
      return;
    }
  }
  state.ReplaceSelection(WithLineBreaks(text), false);
}

}  // namespace output_list
