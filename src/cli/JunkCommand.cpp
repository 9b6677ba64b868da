/*
 * Finds and sizes the Smart Clean junk for the junk command and for any caller of scanJunk. It
 * then turns each category into a table row or a JSON object. scanJunk builds the categories and
 * runs measure under the busy spinner. measure runs every finder in parallel, then lists and sizes
 * every found path in a second parallel loop, and orders each category's items by freeable bytes,
 * largest first. junk sums all categories and the safe ones, then either emits JSON or prints the
 * linked-roots note, the table, optional item lists, category notes and the totals.
 */
#include "cli/CLI.h"
#include "cli/Junk.h"
#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "core/Road.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "providers/general/JunkModel.h"
#include "providers/general/Rules.h"

#include <algorithm>

namespace orvane::CLI {

namespace {

// Results keep the categories' order. Each category's paths are flattened into (category index,
// path) pairs, so one parallel loop spreads over every path of every category at once. For
// example, categories with 2 and 3 paths give 5 pairs with indices 0, 0, 1, 1, 1.
std::vector<JunkResult> measure(std::vector<JunkCategory> categories) {
  std::vector<FinderResult> found(categories.size());
  parallelFor(categories.size(), [&](std::size_t i) { found[i] = categories[i].finder(); });
  std::vector<std::pair<std::size_t, std::string>> pairs;
  for (std::size_t c = 0; c < found.size(); ++c)
    for (const auto& path : found[c].paths) pairs.emplace_back(c, path);
  // Both vectors are sized beforehand so that each parallel iteration writes only its own slot j
  // and needs no lock.
  std::vector<DiskScanner::Usage> sizes(pairs.size());
  std::vector<Road::Listed> listed(pairs.size());
  // What each path holds is taken as it is listed, before it is measured: a delete later takes only
  // that, whatever an application renames into its place meanwhile.
  parallelFor(pairs.size(), [&](std::size_t j) {
    listed[j] = Road::listing(pairs[j].second);
    sizes[j] = DiskScanner::usage(pairs[j].second);
  });

  std::vector<JunkResult> results;
  // One result per category, even when its finder found nothing, so the table lists every category
  // and its note still reaches the output.
  for (std::size_t c = 0; c < categories.size(); ++c) results.push_back({categories[c], {}, found[c].note});
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    // pairs[j].first leads the path back to its category's result; a path whose usage is empty is
    // dropped here.
    auto& result = results[pairs[j].first];
    if (!sizes[j].empty())
      result.items.push_back({pairs[j].second, sizes[j].size, sizes[j].freeable, result.category.defaultSelected,
                              listed[j].identity});
  }
  // The sort is stable, so items with equal freeable bytes keep the order their finder gave.
  for (auto& result : results)
    std::stable_sort(result.items.begin(), result.items.end(),
                     [](const JunkItem& a, const JunkItem& b) { return a.freeable > b.freeable; });
  return results;
}

void printTable(const std::vector<JunkResult>& results) {
  std::vector<std::vector<std::string>> rows = {{"", "SIZE", "ITEMS", "CATEGORY"}};
  for (const auto& result : results)
    rows.push_back({result.safe() ? "✓" : "", byteFormatter(result.total()), std::to_string(result.items.size()),
                    result.category.title});
  table(rows, {Align::left, Align::right, Align::right, Align::left});
}

void printItems(const std::vector<JunkResult>& results) {
  for (const auto& result : results) {
    if (result.items.empty()) continue;
    printLine("\n" + result.category.title);
    std::vector<std::vector<std::string>> rows;
    for (const auto& item : result.items) rows.push_back({byteFormatter(item.freeable), escapeName(tilde(item.path))});
    table(rows, {Align::right, Align::left}, "  ");
  }
}

}  // namespace

// Sums freeable rather than size, so it matches what removal frees; a category with no items
// totals 0.
ByteCount JunkResult::total() const {
  ByteCount sum = 0;
  for (const auto& item : items) sum += item.freeable;
  return sum;
}

bool JunkResult::safe() const { return Rules::safeCategories().count(category.id) > 0; }

std::vector<JunkResult> scanJunk(bool quiet) {
  auto categories = JunkModel::makeCategories();
  std::vector<JunkResult> results;
  busy("Looking for junk…", quiet, nullptr, [&] { results = measure(std::move(categories)); });
  return results;
}

nlohmann::json junkJSON(const JunkResult& result) {
  nlohmann::json items = nlohmann::json::array();
  for (const auto& item : result.items)
    items.push_back({{"path", item.path}, {"size", item.size}, {"freeable", item.freeable}});
  nlohmann::json object = {{"id", result.category.id},
                           {"title", result.category.title},
                           {"detail", result.category.detail},
                           {"safe", result.safe()},
                           {"total", result.total()},
                           {"count", result.items.size()},
                           {"items", items}};
  if (result.note) object["note"] = *result.note;
  return object;
}

int junk(const Args& args) {
  // With --json the scan runs quiet, keeping the spinner off.
  auto results = scanJunk(args.has("json"));
  // safeTotal is the share of total in safe categories, the figure given for what clean --safe
  // frees.
  ByteCount total = 0, safeTotal = 0;
  for (const auto& result : results) {
    total += result.total();
    if (result.safe()) safeTotal += result.total();
  }
  if (args.has("json")) {
    nlohmann::json categories = nlohmann::json::array();
    for (const auto& result : results) categories.push_back(junkJSON(result));
    emit({{"total", total}, {"safeTotal", safeTotal}, {"categories", categories}});
    return 0;
  }
  // Why a root's link isn't followed is the note of each category it keeps from listing.
  if (auto linked = JunkModel::linkedRootsNote(platform::homeDir())) printLine(escapeControl(*linked));
  printTable(results);
  if (args.has("items")) printItems(results);
  for (const auto& result : results)
    if (result.note) printLine("\nNote (" + result.category.title + "): " + escapeControl(*result.note));
  printLine("\nTotal " + byteFormatter(total) + ". `orvane clean --safe` frees " + byteFormatter(safeTotal) +
            " (✓ categories).");
  return 0;
}

}  // namespace orvane::CLI
