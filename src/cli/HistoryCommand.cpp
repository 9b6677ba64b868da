#include <algorithm>

#include "cli/CLI.h"
#include "core/Demo.h"
#include "core/History.h"
#include "platform/Format.h"
#include "demo/Demo.h"

namespace orvane::CLI {

namespace {

nlohmann::json entryJSON(const HistoryEntry& entry) {
  nlohmann::json object = {
      {"date", iso(entry.date)}, {"category", entry.category}, {"name", entry.name}, {"bytes", entry.bytes}};
  if (entry.restore) object["restore"] = *entry.restore;
  return object;
}

void printEntries(const std::vector<HistoryEntry>& shown, std::size_t count, ByteCount total) {
  std::vector<std::vector<std::string>> rows = {{"DATE", "CATEGORY", "SIZE", "ITEM"}};
  for (const auto& entry : shown)
    rows.push_back({tableDate(entry.date), entry.category, byteFormatter(entry.bytes), tilde(entry.name)});
  table(rows, {Align::left, Align::left, Align::right, Align::left});
  printLine("\nShowing " + std::to_string(shown.size()) + " of " + std::to_string(count) + " " +
            (count == 1 ? "entry" : "entries") + " · " + byteFormatter(total) + " freed in total.");
}

}  // namespace

int history(const Args& args) {
  auto limit = static_cast<std::size_t>(args.intOption("limit", 20, 1));
  // Demonstration runs show the sample history and leave the real file alone.
  auto entries = Demo::on() ? Demo::history() : History::all();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const HistoryEntry& a, const HistoryEntry& b) { return a.date > b.date; });
  ByteCount total = 0;
  for (const auto& entry : entries) total += entry.bytes;
  std::vector<HistoryEntry> shown(entries.begin(), entries.begin() + static_cast<long>(std::min(limit, entries.size())));

  if (args.has("json")) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : shown) list.push_back(entryJSON(entry));
    emit({{"count", entries.size()}, {"totalBytes", total}, {"entries", list}});
  } else if (shown.empty()) {
    printLine("Nothing cleaned yet.");
  } else {
    printEntries(shown, entries.size(), total);
  }
  return 0;
}

}  // namespace orvane::CLI
