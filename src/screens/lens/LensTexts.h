#pragma once

#include <optional>
#include <set>
#include <string>

#include <QString>

#include "core/DiskScanner.h"
#include "core/Snapshots.h"
#include "core/Wording.h"

// The Darur Adur screen's texts, made from figures alone. Counts in running text take the
// locale's digit grouping; counts inside sentences and titles are plain digits.
namespace orvane::screens::LensTexts {

QString grouped(long long count);
// One decimal place and a point, directly followed by "s": "12.3s".
QString seconds(double elapsed);
// "1,234 items · 12.3s" under the progress figure ("1 item" for one).
QString progressLine(long items, double elapsed);
// "386 GB · 6,214,380 items · scanned in 3.8s" in the breadcrumb bar.
QString summary(ByteCount measure, long itemCount, double elapsed);
// "Since your scan 1 week ago: +15 GB of real space", the measure the snapshots keep.
QString banner(TimePoint since, std::optional<ByteCount> rootDelta);
// "3 selected · 1.2 GB" in the footer.
QString selectionLine(std::size_t count, ByteCount bytes);
// "Move 3 item(s) (1.2 GB) to Trash?", its count in plain digits.
QString confirmTitle(std::size_t count, ByteCount bytes);
// "Size 1 GB · frees 1 GB when deleted": both figures whatever the mode, and what of it is
// shared where deleting it frees less ("Size 5 MB · shared with a hard link or clone elsewhere ·
// frees 0 bytes when deleted", "Size 10 MB · 5 MB of it shared with …").
QString sizeHelp(ByteCount size, ByteCount freeable);
// A row's figure in the chosen measure; in real space "shared" (secondary) where it takes space
// and frees none, as the cleanup lists show such an item.
struct RowSize {
  QString text;
  bool secondary = false;
  bool operator==(const RowSize&) const = default;
};
RowSize rowSize(ByteCount size, ByteCount freeable, bool realSpace);
// "1 smaller item", "1,204 smaller items"
QString smallerItems(long count);
// "2 of 5 selected", or "Select all" while none is.
QString selectAllText(int selected, int count);
// ": +15 GB", ": −2 GB", or nothing without a difference.
QString deltaSuffix(std::optional<ByteCount> delta);

// The row menu: "Open" for folders, the reveal entry, then the move entry, for the whole
// selection when it holds the row's node and more ("Move 3 Selected Items to Trash"), else
// "Move to Trash".
QString open();
QString moveEntry(const std::set<NodePtr>& selection, const NodePtr& node);
QString moveToTrash();  // also the footer's button and the confirmation's
// A row that can't be moved, and why.
QString cantMove(const std::string& why);

// One row of the changes sheet.
struct ChangeRow {
  bool growth = false;  // a change of zero counts as a shrink
  std::string symbol;   // "arrow.up.right" or "arrow.down.right"
  std::string path;     // shortened with "~" below `home`
  std::string sizes;    // "2 GB → 9.4 GB", or "below 50 MB → 178.3 MB" for a side not recorded
  std::string delta;    // "+7.4 GB" or "−1.9 GB" (a minus sign, not a hyphen)
};
ChangeRow changeRow(const ScanChange& change, const std::string& home);
QString changesTitle();                // "What changed", the sheet's title
QString changesSubtitle(TimePoint since);  // "Real space, compared with your scan 1 week ago"
QString showInLens();                  // its row menu's first entry
QString done();

// The screen's start face, scan menu and progress face.
QString startTitle();
QString startMessage();
QString scan();
QString homeFolder();       // the scan menu's entry
QString scanHome();         // the start face's button
QString diskEntry();        // the scan menu's entry: the volume mounted on "/", which it scans, by its name
QString scanDisk();         // "Scan Root"
QString chooseFolder();     // the menu entry, with "…"
QString chooseFolderTitle();
QString stop();

// The browser's measure picker with its help, and the banner's link.
QString sizeMode();
QString realSpaceMode();
QString measureHelp();
QString whatChanged();

}  // namespace orvane::screens::LensTexts
