// The document's edits, undos and redos with memory running out at each of their allocations in
// turn: each one happens whole, with its step, or not at all, and the history goes on giving
// back exactly the texts that were. (Of a group of appends, the lines appended before a failure
// stay, by design: each append is whole, the group is not.)
#include "ui/output_list/store/document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/failures.h"
#include "engine/tests/failing_allocation.h"

namespace output_list {
namespace {

std::string Text(const Document& document) {
  return document.Store().Text(0, document.Store().Size());
}

// The texts undo gives back from here, then those redo gives back from there.
std::vector<std::string> HistoryTexts(Document& document) {
  // The texts run newest to oldest, then a marker, then oldest to newest. The marker keeps apart
  // two histories that hold the same texts with a different number of undo steps. The document
  // ends with every step redone.
  std::vector<std::string> texts{Text(document)};
  while (document.CanUndo()) {
    document.Undo();
    texts.push_back(Text(document));
  }
  texts.push_back("redo:");
  while (document.CanRedo()) {
    document.Redo();
    texts.push_back(Text(document));
  }
  return texts;
}

struct Row {
  const char* name;
  std::function<void(Document&)> prepare;
  std::function<void(Document&)> act;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

const std::string kStart = std::string(10000, 'a') + "XYZ" + std::string(5000, 'a');
const std::string kLongLine(20000, 'l');

void Start(Document& document) {
  document.Replace(0, 0, kStart, EditKind::Replaced);
  document.Replace(5, 5, "t", EditKind::Typed);
}
void ReplaceMiddle(Document& document) {
  document.Replace(10000, 30000, "NEW", EditKind::Replaced);
}
void TypeInside(Document& document) {
  document.Replace(12000, 12000, "q", EditKind::Typed);
}
void PasteItself(Document& document) {
  // Copy is called inside the act, so its allocations are made to fail in turn as well as those of
  // Replace.
  document.Replace(3000, 3000, document.Store().Copy(0, document.Store().Size()), EditKind::Pasted);
}

class AllOrNothing : public testing::TestWithParam<Row> {};

TEST_P(AllOrNothing, WithMemoryRunningOutAtEachAllocation) {
  const Row& row = GetParam();
  // Builds a fresh document and gives its text with its history. The braces of the pair fix the
  // order from left to right: Text must be taken first, because HistoryTexts leaves the document
  // fully redone, which is another text for the undo rows.
  const auto observe = [&](bool done) {
    Document document;
    Start(document);
    if (row.prepare) row.prepare(document);
    if (done) row.act(document);
    return std::pair{Text(document), HistoryTexts(document)};
  };
  const auto before = observe(false);
  const auto after = observe(true);
  // The loop below tells "refused" from "done" by the text alone, so the two must differ.
  ASSERT_NE(before.first, after.first);
  int refused = 0;
  // With 0 allowed the first allocation fails, with 1 the second, and so on, each time on a new
  // document.
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 10000);
    Document document;
    // The preparation runs before FailAfter, so that the count covers the act alone.
    Start(document);
    if (row.prepare) row.prepare(document);
    bool raised = false;
    failing_allocation::FailAfter(allowed);
    try {
      row.act(document);
    } catch (const engine::EOutOfMemory&) {
      raised = true;
    } catch (...) {
      // Failing must stop before the message is built, since that allocates too. The same holds
      // before Text below.
      failing_allocation::Stop();
      FAIL() << "allocation " << allowed + 1 << " failing raised another failure";
    }
    failing_allocation::Stop();
    const std::string text = Text(document);
    const bool isBefore = text == before.first;
    ASSERT_TRUE(isBefore || text == after.first) << "allocation " << allowed + 1 << " failing";
    // An exception after a completed edit fails here, and so does a refusal that raises nothing.
    ASSERT_EQ(raised, isBefore) << "allocation " << allowed + 1 << " failing";
    refused += isBefore;
    ASSERT_EQ(HistoryTexts(document), isBefore ? before.second : after.second)
        << "allocation " << allowed + 1 << " failing";
    // No allocation failed in this round, so the act needs no more than `allowed` of them and
    // every one has had its turn.
    if (!failing_allocation::Failed()) break;
  }
  // Guards against a run in which no failure ever reached the edit.
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, AllOrNothing,
    testing::Values(Row{"Replacement", nullptr, ReplaceMiddle}, Row{"Typing", nullptr, TypeInside},
                    Row{"PasteOfItself", nullptr, PasteItself},
                    Row{"UndoOfAReplacement", ReplaceMiddle, [](Document& d) { d.Undo(); }},
                    Row{"UndoOfTyping", TypeInside, [](Document& d) { d.Undo(); }},
                    Row{"RedoOfAReplacement",
                        [](Document& d) {
                          ReplaceMiddle(d);
                          d.Undo();
                        },
                        [](Document& d) { d.Redo(); }},
                    Row{"Appends", nullptr,
                        [](Document& d) {
                          // The group must be closed on both paths, and the exception must go on
                          // to the test, which expects EOutOfMemory. With a single line in the
                          // group, the text is either as before or complete.
                          d.BeginAppends();
                          try {
                            d.AppendLine(kLongLine);
                          } catch (...) {
                            d.EndAppends();
                            throw;
                          }
                          d.EndAppends();
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace output_list
