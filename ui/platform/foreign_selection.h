// The text another X client holds as the clipboard or the primary selection, read on a connection
// of our own into a buffer of our own: a text with no room for it fails with std::bad_alloc in
// our frames, which the user is shown, and is never half taken inside the toolkit's transfer.
#pragma once

#include <QClipboard>
#include <optional>
#include <string>

// The text of the selection of `mode` as UTF-8 bytes, when another X client owns it; empty when
// nobody owns it, it has no text or the transfer fails (refused, its owner gone, no answer within
// the toolkit's 5 seconds). Nothing (std::nullopt) where the toolkit's own transfer is the one to
// use: off X11, or when the selection is this program's own. Throws std::bad_alloc when the text
// does not fit in memory.
std::optional<std::string> ForeignSelectionText(QClipboard::Mode mode);
