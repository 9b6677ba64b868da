#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/ScreenTable.h"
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

// The rows known here keep their order in their sections; a source added later takes its own place.
TEST(Catalogue, TwoTablesInTheirOrderWithOneRowPerCleanupPane) {
  const std::vector<std::string> cleanup = {"Smart Clean", "Large & Old Files", "Uninstaller", "System Data"};
  EXPECT_EQ(orvane::testing::knownOnly(titles(Source::Section::cleanup), cleanup), cleanup);
  const std::vector<std::string> developer = {"Projects",      "Worktrees", "Simulators", "Toolchains", "IDE Leftovers",
                                              "Docker",        "Git Repos", "AI Models",  "Clone Dedupe"};
  EXPECT_EQ(orvane::testing::knownOnly(titles(Source::Section::developer), developer), developer);
  // The sidebar shows the table's rows section by section: a row out of its section's run would
  // split the section in two.
  for (std::size_t i = 1; i < Sources::all().size(); ++i)
    EXPECT_LE(Sources::all()[i - 1].section, Sources::all()[i].section) << Sources::all()[i].raw;

  // Every pane is shown, once: a cleanup list by the list screen, any other by a screen of its own
  // (app/ScreenTable), which a screen added later brings with it.
  std::map<Pane, int> rows;
  for (const Source* row : Sources::lists()) ++rows[row->pane];
  ASSERT_EQ(screenTable().size(), allPanes().size());
  for (const ScreenEntry& entry : screenTable()) {
    EXPECT_EQ(rows[entry.pane], Sources::of(entry.pane).listed() ? 1 : 0) << rawValue(entry.pane);
    EXPECT_TRUE(entry.factory) << rawValue(entry.pane) << " has no screen";
  }
  for (Pane own : {Pane::overview, Pane::lens, Pane::trash, Pane::history})
    EXPECT_FALSE(Sources::of(own).listed()) << rawValue(own);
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

// A failure names the value it compared; a value the printer doesn't know prints as its number.
TEST(Catalogue, EnumsPrintByName) {
  using ::testing::PrintToString;
  EXPECT_EQ(PrintToString(Pane::dedupe), "Pane::dedupe");
  EXPECT_EQ(PrintToString(Source::Section::developer), "Section::developer");
  EXPECT_EQ(PrintToString(Source::Bar::rootsAdvisor), "Bar::rootsAdvisor");
  EXPECT_EQ(PrintToString(platform::Unreached::Kind::untrusted), "Unreached::Kind::untrusted");
  EXPECT_EQ(PrintToString(SingleInstance::Role::handedOver), "SingleInstance::Role::handedOver");
  EXPECT_EQ(PrintToString(static_cast<Source::Section>(7)), "Section(7)");
}

TEST(Sidebar, OverviewThenCleanupThenDeveloperThenHistory) {
  std::vector<std::string> lines;
  for (const SidebarEntry& entry : sidebarEntries())
    lines.push_back((entry.kind == SidebarEntry::Kind::header ? "# " : entry.badge ? "$ " : "  ") + entry.title);
  // A source added later takes its own line; the known ones keep theirs, and every row shows once.
  const std::vector<std::string> known = {
      "  Overview",    "# Cleanup",       "$ Smart Clean", "  Darur Adur",  "$ Trash",       "$ Large & Old Files",
      "$ Uninstaller", "$ System Data",   "# Developer",   "$ Projects",    "$ Worktrees",   "$ Simulators",
      "$ Toolchains",  "$ IDE Leftovers", "$ Docker",      "$ Git Repos",   "$ AI Models",   "$ Clone Dedupe",
      "# ",            "  History"};
  EXPECT_EQ(orvane::testing::knownOnly(lines, known), known);
  for (const Source& row : Sources::all())
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.substr(2) == row.title; }),
              1)
        << row.title;
  for (const SidebarEntry& entry : sidebarEntries()) {
    if (entry.kind == SidebarEntry::Kind::row) {
      EXPECT_FALSE(entry.symbol.empty()) << entry.title;
    }
  }
}
