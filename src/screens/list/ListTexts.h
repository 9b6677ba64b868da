#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/ScanCache.h"
#include "platform/Types.h"
#include "sources/Pane.h"

// The texts of the cleanup list screen, decided from values alone so they are tested without a
// window. Counts in running texts take the locale's digit grouping; counts in titles and
// sentences are plain integers.
namespace orvane::screens::ListTexts {

struct CaptionInput {
  bool busy = false;
  bool loaded = false;
  bool junk = false;
  int progress = 0;
  int progressTotal = 0;  // the items the removals under way act on (CleanupList::progressTotal)
  int itemCount = 0;
  double scanTime = 0;
  std::optional<ScanCache::Entry> cached;  // the screen's entry in the scan cache, when it has one
};

// Under the header's figure: the removal's progress, the scan's summary, the last run's summary
// while scanning, else what the screen is doing.
QString caption(const CaptionInput& input);

// The header's figure: the total once loaded, else "Scanning…".
QString headerValue(bool loaded, ByteCount total);

// Each confirmation's title: "Remove: DerivedData?" for one item's own action or extra action,
// "Delete Leftovers 3 items (1.2 GB)?" for the footer's action over the selection, its count in
// plain digits.
QString singleTitle(const std::string& label, const std::string& itemName);
QString selectionTitle(const std::string& actionLabel, int count, ByteCount bytes);
// What confirming does to the targets, item by item, each counted once in the first that fits.
struct Effects {
  int trashDeleted = 0;  // items of the Trash, deleted permanently (Smart Clean's Trash group)
  int trashed = 0;       // moved to the Trash, where they can be put back
  int warned = 0;        // deleted for good though a warning names them
  int rebuildable = 0;   // deleted for good, and rebuilt, reinstalled or downloaded again on demand
  bool operator==(const Effects&) const = default;
};
// A screen whose action neither deletes nor moves what it lists says what it does instead (git's
// compacting, the clone dedupe); it stands for the deletes' sentence.
std::optional<QString> ownEffect(std::optional<Pane> screen);
// The warnings of the targets, six at most, above what the action does to them: what goes to the
// Trash can be put back, what is deleted is gone for good, and only what no warning names is said
// to be rebuilt or re-downloaded.
QString confirmMessage(const std::vector<std::string>& warnings, const Effects& effects,
                       const std::optional<QString>& own = std::nullopt);

// The "All clear" state's explanation: the screen's note, else that nothing was found and the blurb.
QString allClearMessage(const std::optional<std::string>& note, const std::string& blurb);

// The symbol beside a removal's result in the footer.
std::string resultSymbol(const std::string& message);

// The footer's link: what a click does to the visible items.
QString selectAllTitle(bool allSelected);

// The header's button, the empty states' titles and buttons, and a row's menu.
QString rescan();
QString scan();
QString allClear();
QString scanAgain();
QString copyPath();
QString removeItem();   // the menu entry
QString removeLabel();  // the confirmation's word for the item's own action

// The package advisor sheet's title, button and table headings.
QString advisorTitle();
QString done();
QStringList advisorColumns();

}  // namespace orvane::screens::ListTexts
