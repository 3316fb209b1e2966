// One report for a spell of failures: the first is kept and reported, the rest dropped until the
// spell ends.
#include "ui/guard/report_once.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

std::exception_ptr Failure(const char* what) {
  return std::make_exception_ptr(std::runtime_error(what));
}

std::string WhatOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
}

TEST(ReportOnce, KeepsTheFirstFailureOfASpell) {
  ReportOnce once;
  EXPECT_FALSE(once.Standing());
  EXPECT_TRUE(once.First(Failure("first")));
  EXPECT_TRUE(once.Standing());
  EXPECT_FALSE(once.First(Failure("second")));
  EXPECT_FALSE(once.First(Failure("third")));
  const std::exception_ptr first = once.End();
  ASSERT_TRUE(first);
  EXPECT_EQ(WhatOf(first), "first");
  EXPECT_FALSE(once.Standing());
}

TEST(ReportOnce, ANewSpellReportsAgain) {
  ReportOnce once;
  EXPECT_TRUE(once.First(Failure("first")));
  once.End();
  EXPECT_TRUE(once.First(Failure("again")));
  EXPECT_EQ(WhatOf(once.End()), "again");
  EXPECT_FALSE(once.End());
}

}  // namespace
