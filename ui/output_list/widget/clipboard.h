// The output list's clipboard: copy, cut and paste of the selection, and the clipboard's data of
// a slice of the text, made text only when someone reads it.
#pragma once

#include <QClipboard>
#include <QString>
#include <string>

#include "ui/output_list/store/text_store.h"

class QMimeData;
class TMemo;

namespace output_list {

struct EditorState;

// The selection as a slice, checked to fit the capacity when it must be made text; raises
// EOutOfMemory when it would not.
TextSlice SelectionSlice(const EditorState& state);

// Puts the selection of `memo` on the clipboard; nothing without a selection.
void CopySelection(const EditorState& state, const TMemo& memo);
// Copies the selection and takes it out as one edit; nothing without a selection.
void CutSelection(EditorState& state, const TMemo& memo);
// On X11 a selection is offered to other programs at once, as the toolkit's edit boxes do.
void OfferPrimarySelection(const EditorState& state, const TMemo& memo);
// The selection as data for the clipboard, made text only when read; the caller owns it.
QMimeData* SelectionMimeData(const EditorState& state, const TMemo& memo);
// Replaces the selection by what the clipboard of `mode` holds.
void Paste(EditorState& state, const TMemo& memo, QClipboard::Mode mode);
// Replaces the selection by the text of `data`: a copy taken from `memo` goes in as its slice.
void InsertMimeData(EditorState& state, const TMemo& memo, const QMimeData* data);

}  // namespace output_list
