#pragma once

#include <optional>

#include <QString>

#include "core/DiskScanner.h"
#include "screens/overview/OverviewRow.h"

namespace orvane::screens {

// A row's second line: "Checking…" while a first scan runs, why its screen couldn't look ("Docker
// isn't running"), "Not checked yet" without figures, else the count ("1 item", "1,234 items",
// "2 apps", "All clear") and " · checked <age>".
QString rowSubtitle(const OverviewRow& row, TimePoint now = Clock::now());

// The capsule at a row's end: its size when the row found something (grey for screens that are
// not junk), "Scan" or "Review" when idle without size ("Review" too where the screen couldn't
// look, as it says why), and none while a scan runs without one.
struct PillSpec {
  QString text;
  bool muted = false;
  bool operator==(const PillSpec&) const = default;
};
std::optional<PillSpec> rowPill(const OverviewRow& row);

// "Checking <n> of 14…" for the step Scan All is at (counting from 0).
QString scanProgress(int step);

// "<used> of <total> used", with df's used (the blocks kept for root are not counted).
QString usedText(const DiskInfo& disk);

// The storage card's footnote, absent when nothing can be freed.
std::optional<QString> reclaimableNote(ByteCount bytes);

}  // namespace orvane::screens
