#pragma once

#include <string>
#include <vector>

#include "ui/ScreenContext.h"

namespace orvane {

// Where a screen's row sits in the sidebar: the section under whose header it is listed, and
// whether the row shows what its screen can free.
struct SidebarPlace {
  enum class Section { top, cleanup, developer, bottom };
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

// Every screen in sidebar order, each pane once. The catalogue's cleanup lists take their title
// and symbol from their catalogue row and share the list screen's factory.
const std::vector<ScreenEntry>& screenTable();

// The entry of a pane. A pane without one is a programming error: the process stops, naming it.
const ScreenEntry& screenEntry(Pane pane);

// The main window's title while the screen shows: "Trash — Orvane", the screen and then the
// program, as task bars and window switchers on Linux expect a window to name both.
std::string mainWindowTitle(const ScreenEntry& screen);

}  // namespace orvane
