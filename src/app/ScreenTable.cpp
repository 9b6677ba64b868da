#include "app/ScreenTable.h"

#include <QtGlobal>

#include "screens/history/HistoryView.h"
#include "screens/lens/LensView.h"
#include "screens/list/ListScreen.h"
#include "screens/overview/OverviewView.h"
#include "screens/trash/TrashView.h"
#include "ui/Catalogue.h"

namespace orvane {

namespace {

using Section = SidebarPlace::Section;

// A catalogue pane: its row names it, the list screen shows it, its row badges what it can free.
ScreenEntry listed(Pane pane, Section section) {
  const OrvScreen* row = Catalogue::row(pane);
  if (!row) qFatal("Pane %s has no catalogue row", std::string(rawValue(pane)).c_str());
  return {pane, row->title, row->icon, screens::makeListScreen, {section, true}};
}

}  // namespace

const std::vector<ScreenEntry>& screenTable() {
  static const std::vector<ScreenEntry> table = {
      {Pane::overview, "Overview", "gauge.with.dots.needle.33percent", screens::makeOverview, {Section::top, false}},
      listed(Pane::clean, Section::cleanup),
      {Pane::lens, "Darur Adur", "chart.pie", screens::makeLensScreen, {Section::cleanup, false}},
      {Pane::trash, "Trash", "trash", screens::makeTrashScreen, {Section::cleanup, true}},
      listed(Pane::large, Section::cleanup),
      listed(Pane::apps, Section::cleanup),
      listed(Pane::system, Section::cleanup),
      listed(Pane::projects, Section::developer),
      listed(Pane::worktrees, Section::developer),
      listed(Pane::simulators, Section::developer),
      listed(Pane::toolchains, Section::developer),
      listed(Pane::ide, Section::developer),
      listed(Pane::docker, Section::developer),
      listed(Pane::git, Section::developer),
      listed(Pane::ai, Section::developer),
      listed(Pane::dedupe, Section::developer),
      {Pane::history, "History", "clock.arrow.circlepath", screens::makeHistory, {Section::bottom, false}},
  };
  return table;
}

const ScreenEntry& screenEntry(Pane pane) {
  for (const ScreenEntry& entry : screenTable())
    if (entry.pane == pane && entry.factory) return entry;
  qFatal("No screen is built for pane %s", std::string(rawValue(pane)).c_str());
}

std::string mainWindowTitle(const ScreenEntry& screen) { return screen.title + " \u2014 Orvane"; }

}  // namespace orvane
