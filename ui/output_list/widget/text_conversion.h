// The toolkit's strings and the stored bytes (UTF-8, lines broken by '\n'), each way once.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace output_list {

// The toolkit's string of stored bytes.
QString FromUtf8(const std::string& bytes);
// A text from elsewhere (the clipboard, a drop, an assistive technology) as bytes to store: its
// line breaks, whether "\r\n", "\r" or "\n", become '\n'.
std::string WithLineBreaks(const QString& text);
// The same for UTF-8 bytes from elsewhere, mended where they lie.
std::string WithLineBreaks(std::string bytes);
// A text from elsewhere as the blocks of bytes the store keeps as they are (TextStore::SliceOf),
// made where it is converted: a long paste is then not copied again. Nothing when the text holds a
// carriage return (WithLineBreaks mends those) or a surrogate alone.
std::optional<std::vector<std::string>> StoredBlocksOf(const QString& text);

}  // namespace output_list
