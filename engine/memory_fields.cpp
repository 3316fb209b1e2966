/*
 * Appends lines to a text held in memory.
 */
#include "engine/memory_fields.h"

namespace engine {

void AppendLineToContent(Text& content, std::string_view line) {
  constexpr std::string_view kLineBreak = "\r\n";
  if (content.empty() || content.ends_with(kLineBreak)) {
    content += line;
    content += kLineBreak;
  } else {
    // Appending "b" to "a" gives "a\r\nb", still without a final break.
    content += kLineBreak;
    content += line;
  }
}

}  // namespace engine
