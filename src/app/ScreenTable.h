#pragma once

#include <string>
#include <vector>

#include "sources/SourceTable.h"
#include "ui/ScreenContext.h"

namespace orvane {

// Where a screen's row sits in the sidebar: the section under whose header it is listed (its
// row's in the table of sources), and whether the row shows what its screen can free.
struct SidebarPlace {
  using Section = Source::Section;
  Section section = Section::top;
  bool badge = false;
};

// One screen of the main window. The sidebar's row, the window's title while the screen shows
// and the widget the window builds for it all come from here.
struct ScreenEntry {
  Pane pane = Pane::overview;
  std::string title;
  std::string symbol;      // a symbol name (see Symbols)
  ScreenFactory factory;   // from the screen's own folder under src/screens/
  SidebarPlace sidebar;
};

// Every screen in the table of sources' order, each pane once, named by its row there. A cleanup
// list is shown by the list screen, its sidebar row badged with what it can free; any other pane
// by its own screen.
const std::vector<ScreenEntry>& screenTable();

// The entry of a pane. A pane without one is a programming error: the process stops, naming it.
const ScreenEntry& screenEntry(Pane pane);

// The main window's title while the screen shows: "Trash — Orvane", the screen and then the
// program, as task bars and window switchers on Linux expect a window to name both.
std::string mainWindowTitle(const ScreenEntry& screen);

}  // namespace orvane
