#include <gtest/gtest.h>

#include <map>

#include "app/SidebarEntries.h"
#include "sources/SourceTable.h"
#include "support/QtApp.h"

using namespace orvane;

namespace {

// The titles of the cleanup lists the sidebar shows in a section.
std::vector<std::string> titles(Source::Section section) {
  std::vector<std::string> result;
  for (const Source* row : Sources::lists())
    if (row->section == section) result.push_back(row->title);
  return result;
}

}  // namespace

TEST(Catalogue, TwoTablesInTheirOrderWithOneRowPerCleanupPane) {
  EXPECT_EQ(titles(Source::Section::cleanup),
            (std::vector<std::string>{"Smart Clean", "Large & Old Files", "Uninstaller", "System Data"}));
  EXPECT_EQ(titles(Source::Section::developer),
            (std::vector<std::string>{"Projects", "Worktrees", "Simulators", "Toolchains", "IDE Leftovers", "Docker",
                                      "Git Repos", "AI Models", "Clone Dedupe"}));
  ASSERT_EQ(Sources::lists().size(), 13u);
  EXPECT_EQ(Sources::lists()[4]->pane, Pane::projects);

  std::map<Pane, int> rows;
  for (const Source* row : Sources::lists()) ++rows[row->pane];
  for (Pane pane : allPanes()) {
    const bool own = pane == Pane::overview || pane == Pane::lens || pane == Pane::trash || pane == Pane::history;
    EXPECT_EQ(rows[pane], own ? 0 : 1) << rawValue(pane);
    EXPECT_EQ(Sources::of(pane).listed(), !own) << rawValue(pane);
  }
}

TEST(Catalogue, RowsCarryTheirBarJunkFlagAndAction) {
  struct Expected {
    Pane pane;
    Source::Bar bar;
    bool junk;
    const char* action;
  };
  const Expected rows[] = {
      {Pane::large, Source::Bar::none, false, "Move to Trash"},
      {Pane::apps, Source::Bar::none, false, "Uninstall Selected"},
      {Pane::projects, Source::Bar::rootsAdvisor, true, "Delete Leftovers"},
      {Pane::worktrees, Source::Bar::rootsNoFilter, true, "Remove Worktrees"},
      {Pane::git, Source::Bar::rootsNoFilter, true, "Compact Selected"},
      {Pane::dedupe, Source::Bar::rootsNoFilter, false, "Clone Duplicates"},
      {Pane::ai, Source::Bar::none, true, "Delete Models"},
  };
  for (const Expected& expected : rows) {
    const Source* row = &Sources::of(expected.pane);
    ASSERT_TRUE(row->listed());
    EXPECT_EQ(row->bar, expected.bar) << row->title;
    EXPECT_EQ(row->junk, expected.junk) << row->title;
    EXPECT_EQ(row->action, expected.action);
  }
  for (const Source* row : Sources::lists()) EXPECT_NE(row->bar, Source::Bar::roots) << row->title;
  const std::string& system = Sources::of(Pane::system).blurb;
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
