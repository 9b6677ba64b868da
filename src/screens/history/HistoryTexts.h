#pragma once

#include <string>
#include <vector>

#include <QString>

#include "core/History.h"
#include "screens/history/DayGroups.h"

namespace orvane::screens {

// A day's heading: the complete date in the user's locale ("Monday, December 14, 2026").
QString dayHeading(TimePoint day);
// A row's time: the time of day in the locale's short style ("2:24 PM").
QString timeOfDay(TimePoint date);
// A path inside the home folder with "~" in its place; the home folder itself is "~".
QString displayName(const std::string& name, const std::string& home);
// "Freed X in total · n items", as History::tally reckons: what left the disk, and the entries not
// put back; moves to the Trash still there summed apart ("· Y moved to the Trash"), the removals
// that went only in part counted ("· m partly removed"), and those cut short whose size couldn't
// be measured ("· k of unknown size"). A history that let older entries go says "in the newest
// 4064 entries" in place of "in total". Counts are plain decimal.
QString summaryLine(const History::Read& history);
// A day's heading figures, as the footer reckons them: "Freed X", and "· Y moved to the Trash" when
// some went there; a day cut short by the entries let go says "Freed X in its newest 12 entries".
QString dayTotal(const DayGroup& day);
// The row's second badge: "Partly removed" for a removal that stopped or was cut short with some
// of it gone (its size is what went), "Cut short" for one cut short whose size couldn't be
// measured, else empty.
QString partialBadge(const HistoryEntry& entry);
// The row's size: what went, "Size unknown" where it couldn't be measured, nothing once put back.
QString sizeText(const HistoryEntry& entry);
// The row's hint, as History::hint words it: how to get it back, that it was put back from the Trash
// ("… as note 2.txt" where its own name was taken), or where a move's item went since.
QString restoreText(const HistoryEntry& entry);
// The row's tooltip: its name whole, and its hint on the line under it.
QString toolTip(const HistoryEntry& entry);

// The screen's title, empty state, buttons and the clearing's confirmation.
QString historyTitle();
QString emptyTitle();
QString emptyMessage();
QString refreshTitle();
QString clearTitle();
QString clearQuestion();
QString clearMessage();
QString clearAction();

}  // namespace orvane::screens
