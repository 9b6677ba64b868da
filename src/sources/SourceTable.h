#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "sources/Pane.h"

namespace orvane {

// One screen of the program, and for a cleanup list the source of what it lists. Every pane has
// one row, and its place in the table is its place in the sidebar. A row with a loader is a
// cleanup list: the desktop shows it on the list screen and measures it on the dashboard, the
// command line offers it under its word, demonstration mode shows its samples. The screens of
// their own (the dashboard, Darur Adur, the Trash, History) have a row for their names and place
// only; the desktop keys their widgets by pane (app/ScreenTable).
struct Source {
  enum class Section { top, cleanup, developer, bottom };  // the sidebar's sections, top to bottom
  // The bar above the list: a project-roots bar with or without the stale filter and advisor.
  enum class Bar { none, roots, rootsNoFilter, rootsAdvisor };

  Pane pane = Pane::overview;
  std::string raw;     // see rawValue
  std::string title;
  std::string symbol;  // a symbol name (see ui/Symbols)
  Section section = Section::top;
  // Its place in Scan All, which takes the screens one after another from the lowest step; none
  // for a screen Scan All doesn't measure.
  std::optional<int> scanStep;
  bool junk = false;  // everything it lists is reclaimable junk

  // --- cleanup lists ---
  Provider loader;      // slow: only ever run through CleanupList::load or a command
  Provider samples;     // what demonstration mode shows instead; reads and changes nothing
  std::string command;  // its word on the command line; empty: not a command of its own
  std::string blurb;    // shown on the screen's empty states
  std::string action;   // the removal button's label and the confirmation's verb
  Bar bar = Bar::none;

  bool listed() const { return static_cast<bool>(loader); }
  // The category the history files a removal from this list under, on every face: the Developer
  // section's lists share "Developer", every other list has its own title ("Large & Old Files").
  std::string historyCategory() const;
};

namespace Sources {

// Every row, in the sidebar's order.
const std::vector<Source>& all();

// The row of a pane. A pane without one is a programming error: the process stops, naming it.
const Source& of(Pane pane);

// The cleanup lists, in the table's order.
std::vector<const Source*> lists();

// What a pane's screen shows in demonstration mode: its samples, nothing for a screen that isn't
// a cleanup list.
ProviderResult samples(Pane pane);

// The panes Scan All measures, in the order of their steps.
const std::vector<Pane>& scanOrder();

}  // namespace Sources

}  // namespace orvane
