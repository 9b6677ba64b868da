#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/DiskScanner.h"
#include "core/Snapshots.h"
#include "ui/design/RangeSelection.h"

// What the Darur Adur browser decides without a window: the measure, the display order, the
// bars, the selection changes and the change rows.
namespace orvane::screens::LensRules {

// A node's real space while the real-space mode is on, else its allocated size.
ByteCount measure(const FSNode& node, bool realSpace);

// The folder's children as listed: as the tree keeps them (largest size first), or by real
// space, larger first, keeping the tree's order between equals.
std::vector<NodePtr> sorted(const FSNode& folder, bool realSpace);

// What the treemap shows of the same order: only what measures above 0, at most `limit` of them
// (the treemap draws no more than its first 60, and a folder may hold a million items).
std::vector<NodePtr> mapped(const std::vector<NodePtr>& items, bool realSpace, std::size_t limit);

constexpr double barBox = 80;
// The measure of the first item, at least 1 (also with no items).
ByteCount barScale(const std::vector<NodePtr>& items, bool realSpace);
// The bar's length in points: its share of the box, at least 2 so an empty item still shows one.
double barWidth(ByteCount measure, ByteCount scale);

// The selection after giving every item of the range the new state.
std::set<NodePtr> applied(std::set<NodePtr> selection, const std::vector<NodePtr>& items, RangeSelection::Range range,
                          bool on);
// The selection after selecting or deselecting all the items; other nodes keep their state.
std::set<NodePtr> allApplied(std::set<NodePtr> selection, const std::vector<NodePtr>& items, bool on);
// How many of the items (the children of one folder, in any order) are selected.
int selectedAmong(const std::set<NodePtr>& selection, const std::vector<NodePtr>& items);

// Whether the row menu's move entry acts on the whole selection: when it holds the row's node and
// more (otherwise the node is first made the only one selected).
bool movesSelection(const std::set<NodePtr>& selection, const NodePtr& node);

// A row's icon: "app.fill" for a folder named like an app bundle, "folder.fill", "doc.fill".
std::string iconOf(const FSNode& node);

// The banner's difference for the scanned folder itself: after − before of the first change
// whose path is the root's name; absent when there is none.
std::optional<ByteCount> rootDelta(const std::vector<ScanChange>& changes, const std::string& rootName);

}  // namespace orvane::screens::LensRules
