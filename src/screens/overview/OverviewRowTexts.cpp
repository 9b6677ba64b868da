/*
 * Turns dashboard rows and disk figures into display strings. rowSubtitle checks in turn for
 * loading without a size, a failed look, and a missing count before it writes the count and age.
 * rowPill shows the size when there is one, nothing while loading, and otherwise an action word.
 * The remaining helpers format scan progress, disk usage and the reclaimable note.
 */
#include "screens/overview/OverviewRowTexts.h"

#include <algorithm>

#include "core/CleanupList.h"
#include "core/DiskUsage.h"
#include "platform/Format.h"
#include "sources/SourceTable.h"
#include "ui/Counted.h"

namespace orvane::screens {

namespace {

QString bytesText(ByteCount bytes) { return QString::fromStdString(byteFormatter(bytes)); }

QString countText(const OverviewRow& row) {
  // This dereferences `items` unchecked. rowSubtitle only calls it after returning early when the
  // count is absent.
  const long count = *row.items;
  if (count == 0) return "All clear";
  // Only the Apps pane counts in apps; every other pane counts items.
  return row.pane == Pane::apps ? countedText(count, "app", "apps") : countedText(count, "item", "items");
}

}  // namespace

QString rowSubtitle(const OverviewRow& row, TimePoint now) {
  // A row that is loading but already has a size falls through to the usual subtitle.
  if (row.loading && !row.bytes) return "Checking…";
  // "All clear" would claim a look that couldn't be taken.
  if (row.unchecked) return QString::fromStdString(row.unchecked->why);
  if (!row.items) return "Not checked yet";
  QString text = countText(row);
  if (row.checked) text += " · checked " + QString::fromStdString(ago(*row.checked, now));
  return text;
}

std::optional<PillSpec> rowPill(const OverviewRow& row) {
  // A size pill needs at least 1 byte, so 0 or a negative figure falls through.
  if (row.bytes && *row.bytes >= 1) return PillSpec{bytesText(*row.bytes), !row.junk};
  if (row.loading) return std::nullopt;
  // The screen says what to do about what kept it from looking.
  return PillSpec{row.bytes || row.unchecked ? "Review" : "Scan", true};
}

QString scanProgress(int step) {
  const int total = static_cast<int>(Sources::scanOrder().size());
  // `step` counts from 0 and is capped at the total: with 6 sources, step 0 shows "Checking 1 of
  // 6…" and step 9 shows "Checking 6 of 6…".
  return QString("Checking %1 of %2…").arg(std::min(step + 1, total)).arg(total);
}

QString usedText(const DiskInfo& disk) {
  const DiskUsage usage = diskUsage(disk);
  return bytesText(usage.used) + " of " + bytesText(usage.total) + " used";
}

std::optional<QString> reclaimableNote(ByteCount bytes) {
  // With less than 1 byte to free, no note is shown.
  if (bytes < 1) return std::nullopt;
  return "Up to " + bytesText(bytes) +
         " can be freed. Sizes are real space: data shared between clones and hard links isn't counted.";
}

}  // namespace orvane::screens
