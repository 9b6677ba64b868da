#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "fixtures/Fixtures.h"
#include "sources/SourceTable.h"

namespace orvane {
namespace {

// Every pane of the enum has one row: the panes of the rows are the enum's values from the first
// on, each once, so a row copied for a new pane but not renamed, or a pane inserted into the enum
// without a row, shows here rather than as a screen that never appears. Raw values key the scan
// cache and name a screen in the environment, so two rows may not share one.
TEST(SourceTable, EveryPaneOneRowWithItsOwnRawValue) {
  std::map<int, int> panes;
  std::set<std::string> raws;
  for (const Source& row : Sources::all()) {
    ++panes[static_cast<int>(row.pane)];
    EXPECT_FALSE(row.raw.empty()) << row.title;
    EXPECT_TRUE(raws.insert(row.raw).second) << row.raw << " names two rows";
    EXPECT_EQ(&Sources::of(row.pane), &row) << row.raw;
    EXPECT_FALSE(row.title.empty()) << row.raw;
    EXPECT_FALSE(row.symbol.empty()) << row.raw;
  }
  const int count = static_cast<int>(Sources::all().size());
  for (int value = 0; value < count; ++value) EXPECT_EQ(panes[value], 1) << "pane " << value;
  EXPECT_EQ(panes.size(), Sources::all().size());
  EXPECT_EQ(allPanes().size(), Sources::all().size());
}

// What a cleanup list can't do without: the samples demonstration mode runs in its place, the
// texts of its empty state and of its removal button.
TEST(SourceTable, EveryCleanupListHasSamplesABlurbAndAnAction) {
  for (const Source* row : Sources::lists()) {
    EXPECT_TRUE(row->samples) << row->raw;
    EXPECT_FALSE(row->blurb.empty()) << row->raw;
    EXPECT_FALSE(row->action.empty()) << row->raw;
  }
  for (const Source& row : Sources::all()) {
    if (row.listed()) continue;
    EXPECT_FALSE(row.samples || !row.command.empty()) << row.raw << " lists nothing";
  }
}

// Scan All measures every cleanup list and the Trash by their steps, the quick ones first and the
// walks of every project last. Two rows with one step would leave their order to their places in
// the table. A source added later takes its own step among these.
TEST(SourceTable, ScanAllMeasuresEveryListAndTheTrashStepByStep) {
  const std::vector<Pane> known = {Pane::clean, Pane::trash, Pane::system, Pane::simulators, Pane::toolchains,
                                   Pane::ide, Pane::docker, Pane::ai, Pane::apps, Pane::large, Pane::git,
                                   Pane::projects, Pane::worktrees, Pane::dedupe};
  EXPECT_EQ(orvane::testing::knownOnly(Sources::scanOrder(), known), known);
  std::set<int> steps;
  std::vector<int> inOrder;
  for (const Source& row : Sources::all()) {
    EXPECT_EQ(row.scanStep.has_value(), row.listed() || row.pane == Pane::trash) << row.raw;
    if (row.scanStep) {
      EXPECT_TRUE(steps.insert(*row.scanStep).second) << "step " << *row.scanStep << " twice";
    }
  }
  for (Pane pane : Sources::scanOrder()) inOrder.push_back(*Sources::of(pane).scanStep);
  EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end()));
  EXPECT_EQ(inOrder.size(), steps.size());
}

// A screen that isn't a cleanup list shows nothing from the samples, and asks no provider.
TEST(SourceTable, SamplesOfAScreenOfItsOwnAreEmpty) {
  for (const Source& row : Sources::all()) {
    if (row.listed()) continue;
    const ProviderResult result = Sources::samples(row.pane);
    EXPECT_TRUE(result.groups.empty()) << row.raw;
    EXPECT_FALSE(result.note) << row.raw;
  }
}

}  // namespace
}  // namespace orvane
