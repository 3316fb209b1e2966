// The output list's append rule, as the in-memory fields follow it.
#include "engine/memory_fields.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(AppendLine, EachLineEndsWithALineBreak) {
  MemoryFields fields;
  fields.AppendLine("A");
  fields.AppendLine("B");
  EXPECT_EQ(fields.output, "A\r\nB\r\n");
}

// The missing break goes before the new line and none follows it, so the list again ends without
// one and C meets the same case as B.
TEST(AppendLine, AfterATypedLineWithoutBreakTheBreakComesFirst) {
  MemoryFields fields;
  fields.output = "A";
  fields.AppendLine("B");
  EXPECT_EQ(fields.output, "A\r\nB");
  fields.AppendLine("C");
  EXPECT_EQ(fields.output, "A\r\nB\r\nC");
}

TEST(AppendLine, KeepsBlanksAndAddsEmptyLines) {
  MemoryFields fields;
  fields.output = "typed\r\n";
  // The list already ends with a break, so the empty line adds only its own.
  fields.AppendLine("");
  fields.AppendLine(" x ");
  EXPECT_EQ(fields.output, "typed\r\n\r\n x \r\n");
}

}  // namespace
}  // namespace engine
