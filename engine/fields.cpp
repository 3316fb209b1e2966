// The field interface's default hand-over of a series run: line by line, as series output would
// append them itself, for fields whose output list cannot hold a run as its rule.
#include "engine/fields.h"

#include "engine/series_run.h"

namespace engine {

Integer Fields::AppendRun(const std::shared_ptr<const SeriesRun>& run) {
  // One buffer serves every line, so that a line costs no allocation once it has grown.
  Text line;
  for (Integer appended = 0; appended < run->Count(); ++appended) {
    line.clear();
    run->AppendLineTo(line, appended);
    AppendLine(line);
  }
  return run->Count();
}

}  // namespace engine
