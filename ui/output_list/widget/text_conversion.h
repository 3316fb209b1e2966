// The toolkit's strings and the stored bytes (UTF-8, lines broken by '\n'), each way once.
#pragma once

#include <QString>
#include <string>

namespace output_list {

// The toolkit's string of stored bytes.
QString FromUtf8(const std::string& bytes);
// A text from elsewhere (the clipboard, a drop, an assistive technology) as bytes to store: its
// line breaks, whether "\r\n", "\r" or "\n", become '\n'.
std::string WithLineBreaks(const QString& text);
// The same for UTF-8 bytes from elsewhere, mended where they lie.
std::string WithLineBreaks(std::string bytes);

}  // namespace output_list
