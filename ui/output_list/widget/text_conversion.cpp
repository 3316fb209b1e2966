// The toolkit's strings to stored bytes and back.
#include "ui/output_list/widget/text_conversion.h"

namespace output_list {

QString FromUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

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

}  // namespace output_list
