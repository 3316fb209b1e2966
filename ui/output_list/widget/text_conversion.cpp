// The toolkit's strings to stored bytes and back.
#include "ui/output_list/widget/text_conversion.h"

#include <algorithm>

namespace output_list {

QString FromUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string WithLineBreaks(const QString& text) {
  return WithLineBreaks(text.toStdString());
}

std::string WithLineBreaks(std::string bytes) {
  // Most texts have no carriage return: they are kept as they are, and the others are mended in
  // place, so that a long paste is not copied a byte at a time.
  std::size_t at = bytes.find('\r');
  if (at == std::string::npos) return bytes;
  std::size_t kept = at;
  while (at < bytes.size()) {
    if (bytes[at] == '\r') {
      bytes[kept++] = '\n';
      at += at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
      continue;
    }
    const std::size_t next = std::min(bytes.find('\r', at), bytes.size());
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(next),
              bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += next - at;
    at = next;
  }
  bytes.resize(kept);
  return bytes;
}

}  // namespace output_list
