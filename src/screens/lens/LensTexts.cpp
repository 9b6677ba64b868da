/*
 * Builds every text the lens screen shows from plain figures: sizes through byteFormatter, counts
 * through countedText or groupedText, and times through ago. The functions keep no state and each
 * returns a fresh string. Signs are added here and the formatter only ever gets the magnitude.
 * Change rows and the banner describe real space whatever measure the screen uses.
 */
#include "screens/lens/LensTexts.h"

#include <QLocale>

#include "core/CleanupList.h"
#include "core/NodePath.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "screens/lens/LensRules.h"
#include "ui/Counted.h"
#include "ui/design/PlainText.h"

namespace orvane::screens::LensTexts {

namespace {
QString bytes(ByteCount count) { return QString::fromStdString(byteFormatter(count)); }
const std::string minus = "\u2212";
// "+7.4 GB", "−1.9 GB": a minus sign, not a hyphen.
std::string signedBytes(ByteCount delta, bool plus) { return (plus ? "+" : minus) + byteFormatter(delta < 0 ? -delta : delta); }
// A side the snapshot didn't keep was under the threshold (or absent), which says nothing of its
// size: "below 50 MB", never "0 bytes" for a folder that held 21 MB.
std::string recordedSize(ByteCount size, bool recorded) {
  // Snapshots::expandThreshold names the cutoff below which the snapshot did not record that side.
  return recorded ? byteFormatter(size) : "below " + byteFormatter(Snapshots::expandThreshold);
}
}  // namespace

// Uses the default QLocale, so 1234567 gets that locale's digit grouping.
QString grouped(long long count) { return QLocale().toString(count); }

// 12.34 gives "12.3s", and 3 gives "3.0s".
QString seconds(double elapsed) { return QString::number(elapsed, 'f', 1) + "s"; }

QString progressLine(long items, double elapsed) { return countedText(items, "item", "items") + " · " + seconds(elapsed); }

QString summary(ByteCount measure, long itemCount, double elapsed) {
  return bytes(measure) + " · " + countedText(itemCount, "item", "items") + " · scanned in " + seconds(elapsed);
}

// The snapshots keep real space alone, so their changes are told in it whatever the screen's
// measure, and say so: beside a folder shown by size they would read as the wrong figures.
QString banner(TimePoint since, std::optional<ByteCount> rootDelta) {
  const QString delta = deltaSuffix(rootDelta);
  // " of real space" is appended only when there is a difference. Without one the line ends at the
  // ago text, e.g. "Since your scan 2 days ago".
  return "Since your scan " + QString::fromStdString(ago(since)) + delta + (delta.isEmpty() ? "" : " of real space");
}

QString selectionLine(std::size_t count, ByteCount size) {
  // The count uses the locale's grouping, while confirmTitle below uses plain digits.
  return groupedText(static_cast<long long>(count)) + " selected · " + bytes(size);
}

QString confirmTitle(std::size_t count, ByteCount size) {
  // QString::number gives ungrouped digits, so 1234 reads "1234".
  return "Move " + QString::number(count) + " item(s) (" + bytes(size) + ") to Trash?";
}

QString sizeHelp(ByteCount size, ByteCount freeable) {
  const QString frees = "frees " + bytes(freeable) + " when deleted";
  // Nothing is shared when freeing covers the whole size, so only the two figures appear.
  if (freeable >= size) return "Size " + bytes(size) + " · " + frees;
  // Size 10 MB freeing 4 MB reads "6 MB of it shared …". A freeable of 0 or less gets the fixed
  // wording with no figure.
  const QString shared = freeable <= 0 ? QString("shared with a hard link or clone elsewhere")
                                       : bytes(size - freeable) + " of it shared with hard links or clones elsewhere";
  return "Size " + bytes(size) + " · " + shared + " · " + frees;
}

RowSize rowSize(ByteCount size, ByteCount freeable, bool realSpace) {
  // Size mode is never secondary.
  if (!realSpace) return {bytes(size)};
  // Marked secondary only when the item takes space and frees none. Size 0 with freeable 0 stays
  // primary.
  return {QString::fromStdString(freedText(size, freeable)), freeable == 0 && size > 0};
}

QString smallerItems(long count) { return countedText(count, "smaller item", "smaller items"); }

QString selectAllText(int selected, int count) {
  // No count is shown while nothing is selected, however many items there are.
  if (selected == 0) return "Select all";
  return groupedText(selected) + " of " + groupedText(count) + " selected";
}

QString deltaSuffix(std::optional<ByteCount> delta) {
  if (!delta) return {};
  // A difference of zero takes the plus sign.
  return QString::fromStdString(": " + signedBytes(*delta, *delta >= 0));
}

QString open() { return "Open"; }

QString moveEntry(const std::set<NodePtr>& selection, const NodePtr& node) {
  if (LensRules::movesSelection(selection, node))
    return "Move " + groupedText(static_cast<long long>(outermost(selection).size())) + " Selected Items to Trash";
  return moveToTrash();
}

QString moveToTrash() { return "Move to Trash"; }

QString cantMove(const std::string& why) { return "Can't be moved to the Trash. " + shownName(why); }

ChangeRow changeRow(const ScanChange& change, const std::string& home) {
  const ByteCount delta = change.after - change.before;
  ChangeRow row;
  // Because the sign below follows growth, a zero difference is written with the minus sign.
  row.growth = delta > 0;
  row.symbol = row.growth ? "arrow.up.right" : "arrow.down.right";
  // The path is shortened relative to home by platform::displayPath.
  row.path = platform::displayPath(change.path, home);
  row.sizes = recordedSize(change.before, change.recordedBefore) + " → " + recordedSize(change.after, change.recordedAfter);
  row.delta = signedBytes(delta, row.growth);
  return row;
}

QString changesTitle() { return "What changed"; }
QString changesSubtitle(TimePoint since) {
  return "Real space, compared with your scan " + QString::fromStdString(ago(since));
}
QString showInLens() { return "Show in Darur Adur"; }
QString done() { return "Done"; }

QString startTitle() { return "See what's taking up space"; }

QString startMessage() {
  return "Scans millions of files in seconds. Drill into any folder, and see what changed since your last scan.";
}

QString scan() { return "Scan"; }
QString homeFolder() { return "Home Folder"; }
QString scanHome() { return "Scan Home Folder"; }
// Both disk texts take the root volume's name from platform::facilityNames.
QString diskEntry() { return QString::fromStdString(platform::facilityNames().rootVolume); }
QString scanDisk() { return QString::fromStdString("Scan " + platform::facilityNames().rootVolume); }
QString chooseFolder() { return "Choose Folder…"; }
QString chooseFolderTitle() { return "Choose Folder"; }
QString stop() { return "Stop"; }

QString sizeMode() { return "Size"; }
QString realSpaceMode() { return "Real space"; }

QString measureHelp() {
  // The clone kind is filled in from the platform's names.
  return QString::fromStdString("Real space leaves out data a file shares with others (" +
                                platform::facilityNames().cloneKind +
                                " clones, hard links): it's what deleting actually frees.");
}

QString whatChanged() { return "What changed?"; }

}  // namespace orvane::screens::LensTexts
