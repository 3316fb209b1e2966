#include "ui/platform/toolkit_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Past this the designed windows no longer fit any screen.
constexpr double kLargestScale = 16;
constexpr long kLargestFontDpi = 96 * 16;

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The number the whole text spells, in the C locale's notation, as the toolkit reads it.
std::optional<double> Number(std::string_view text) {
  const std::string whole(Trimmed(text));
  if (whole.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(whole.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct Setting {
  const char* name;
  bool (*usable)(std::string_view value);
  const char* wanted;
};

const Setting kSettings[] = {
    {"QT_SCALE_FACTOR",
     [](std::string_view value) {
       const std::optional<double> scale = Number(value);
       return scale && *scale > 0 && *scale <= kLargestScale;
     },
     "a number above 0 and at most 16"},
    {"QT_FONT_DPI",
     [](std::string_view value) {
       const std::optional<double> dpi = Number(value);
       return dpi && *dpi >= 1 && *dpi <= kLargestFontDpi && std::floor(*dpi) == *dpi;
     },
     "a whole number from 1 to 1536"},
};

}  // namespace

void IgnoreUnusableToolkitSettings(const std::string& programName) {
  for (const Setting& setting : kSettings) {
    const char* value = std::getenv(setting.name);
    // Empty is unset, for the toolkit as for us.
    if (!value || Trimmed(value).empty() || setting.usable(value)) continue;
    std::fprintf(stderr, "%s: %s=%s is ignored: not %s\n", programName.c_str(), setting.name, value,
                 setting.wanted);
    unsetenv(setting.name);
  }
}
