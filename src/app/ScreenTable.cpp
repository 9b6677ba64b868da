#include "app/ScreenTable.h"

#include <QtGlobal>

#include "screens/history/HistoryView.h"
#include "screens/lens/LensView.h"
#include "screens/list/ListScreen.h"
#include "screens/overview/OverviewView.h"
#include "screens/trash/TrashView.h"

namespace orvane {

namespace {

// A screen of its own: what the table of sources can't hold (it is Qt-free), its widget, keyed by
// its pane.
struct OwnScreen {
  Pane pane = Pane::overview;
  ScreenFactory factory;
  bool badge = false;  // the sidebar's row shows what the screen can free
};

// The panes that aren't cleanup lists, each with its screen.
const std::vector<OwnScreen>& ownScreens() {
  static const std::vector<OwnScreen> screens = {
      {Pane::overview, screens::makeOverview, false},
      {Pane::lens, screens::makeLensScreen, false},
      {Pane::trash, screens::makeTrashScreen, true},
      {Pane::history, screens::makeHistory, false},
  };
  return screens;
}

// A pane that is neither a cleanup list nor among the own screens gets no factory, so asking for
// its screen stops the process.
ScreenEntry entryOf(const Source& source) {
  ScreenEntry entry{source.pane, source.title, source.symbol, nullptr, {source.section, false}};
  for (const OwnScreen& own : ownScreens())
    if (own.pane == source.pane) {
      entry.factory = own.factory;
      entry.sidebar.badge = own.badge;
      return entry;
    }
  if (source.listed()) {
    entry.factory = screens::makeListScreen;
    entry.sidebar.badge = true;
  }
  return entry;
}

}  // namespace

const std::vector<ScreenEntry>& screenTable() {
  static const std::vector<ScreenEntry> table = [] {
    std::vector<ScreenEntry> entries;
    for (const Source& source : Sources::all()) entries.push_back(entryOf(source));
    return entries;
  }();
  return table;
}

const ScreenEntry& screenEntry(Pane pane) {
  for (const ScreenEntry& entry : screenTable())
    if (entry.pane == pane && entry.factory) return entry;
  qFatal("No screen is built for pane %s", std::string(rawValue(pane)).c_str());
}

std::string mainWindowTitle(const ScreenEntry& screen) { return screen.title + " \u2014 Orvane"; }

}  // namespace orvane
