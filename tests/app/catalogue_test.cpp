#include <gtest/gtest.h>

#include <map>

#include "app/SidebarEntries.h"
#include "support/QtApp.h"
#include "ui/Catalogue.h"

using namespace orvane;

namespace {

std::vector<std::string> titles(const std::vector<OrvScreen>& rows) {
  std::vector<std::string> result;
  for (const OrvScreen& row : rows) result.push_back(row.title);
  return result;
}

}  // namespace

TEST(Catalogue, TwoTablesInTheirOrderWithOneRowPerCleanupPane) {
  EXPECT_EQ(titles(Catalogue::cleanup()),
            (std::vector<std::string>{"Smart Clean", "Large & Old Files", "Uninstaller", "System Data"}));
  EXPECT_EQ(titles(Catalogue::developer()),
            (std::vector<std::string>{"Projects", "Worktrees", "Simulators", "Toolchains", "IDE Leftovers", "Docker",
                                      "Git Repos", "AI Models", "Clone Dedupe"}));
  ASSERT_EQ(Catalogue::all().size(), 13u);
  EXPECT_EQ(Catalogue::all()[4].pane, Pane::projects);

  std::map<Pane, int> rows;
  for (const OrvScreen& row : Catalogue::all()) ++rows[row.pane];
  for (Pane pane : allPanes) {
    const bool own = pane == Pane::overview || pane == Pane::lens || pane == Pane::trash || pane == Pane::history;
    EXPECT_EQ(rows[pane], own ? 0 : 1) << rawValue(pane);
    EXPECT_EQ(Catalogue::row(pane) != nullptr, !own) << rawValue(pane);
  }
}

TEST(Catalogue, RowsCarryTheirBarJunkFlagAndAction) {
  struct Expected {
    Pane pane;
    OrvScreen::Bar bar;
    bool junk;
    const char* action;
  };
  const Expected rows[] = {
      {Pane::large, OrvScreen::Bar::none, false, "Move to Trash"},
      {Pane::apps, OrvScreen::Bar::none, false, "Uninstall Selected"},
      {Pane::projects, OrvScreen::Bar::rootsAdvisor, true, "Delete Leftovers"},
      {Pane::worktrees, OrvScreen::Bar::rootsNoFilter, true, "Remove Worktrees"},
      {Pane::git, OrvScreen::Bar::rootsNoFilter, true, "Compact Selected"},
      {Pane::dedupe, OrvScreen::Bar::rootsNoFilter, false, "Clone Duplicates"},
      {Pane::ai, OrvScreen::Bar::none, true, "Delete Models"},
  };
  for (const Expected& expected : rows) {
    const OrvScreen* row = Catalogue::row(expected.pane);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->bar, expected.bar) << row->title;
    EXPECT_EQ(row->junk, expected.junk) << row->title;
    EXPECT_EQ(row->action, expected.action);
  }
  for (const OrvScreen& row : Catalogue::all()) EXPECT_NE(row.bar, OrvScreen::Bar::roots) << row.title;
  const std::string& system = Catalogue::row(Pane::system)->blurb;
  EXPECT_NE(system.find("Linux keeps none of these"), std::string::npos) << system;
}

TEST(Catalogue, RawValuesParseExactly) {
  struct Case {
    const char* text;
    std::optional<Pane> pane;
  };
  const Case cases[] = {
      {"dedupe", Pane::dedupe}, {"docker", Pane::docker}, {"overview", Pane::overview}, {"history", Pane::history},
      {"Dedupe", std::nullopt}, {"Overview", std::nullopt}, {"", std::nullopt},          {" docker", std::nullopt},
      {"docker ", std::nullopt}, {"Smart Clean", std::nullopt}, {"cleanup", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(paneFromRaw(c.text), c.pane) << '"' << c.text << '"';
}

TEST(Sidebar, OverviewThenCleanupThenDeveloperThenHistory) {
  std::vector<std::string> lines;
  for (const SidebarEntry& entry : sidebarEntries())
    lines.push_back((entry.kind == SidebarEntry::Kind::header ? "# " : entry.badge ? "$ " : "  ") + entry.title);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "  Overview", "# Cleanup", "$ Smart Clean", "  Darur Adur", "$ Trash", "$ Large & Old Files",
                       "$ Uninstaller", "$ System Data", "# Developer", "$ Projects", "$ Worktrees", "$ Simulators",
                       "$ Toolchains", "$ IDE Leftovers", "$ Docker", "$ Git Repos", "$ AI Models", "$ Clone Dedupe",
                       "# ", "  History"}));
  for (const SidebarEntry& entry : sidebarEntries()) {
    if (entry.kind == SidebarEntry::Kind::row) {
      EXPECT_FALSE(entry.symbol.empty()) << entry.title;
    }
  }
}
