#include <algorithm>

#include "cli/CLI.h"
#include "core/Demo.h"
#include "core/History.h"
#include "core/HistoryTally.h"
#include "core/HistoryTrace.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "demo/DemoData.h"

namespace orvane::CLI {

namespace {

// What became of a move to the Trash, for the JSON.
const char* whereaboutsWord(History::Whereabouts whereabouts) {
  switch (whereabouts) {
    case History::Whereabouts::inTrash: return "inTrash";
    case History::Whereabouts::emptied: return "emptied";
    case History::Whereabouts::putBack: return "putBack";
    case History::Whereabouts::gone: return "noLongerInTrash";
    case History::Whereabouts::partly: return "partlyInTrash";
  }
  return "inTrash";
}

// A put back entry and a move to the Trash say so, as the History screen's rows do (with the path it
// went back to where its own name was taken, and where a move's item is now); neither counts as freed.
nlohmann::json entryJSON(const HistoryEntry& entry, const std::vector<std::string>& deletable) {
  nlohmann::json object = {
      {"date", iso(entry.date)}, {"category", entry.category}, {"name", entry.name}, {"bytes", entry.bytes}};
  if (entry.restore) object["restore"] = *entry.restore;
  if (entry.partial) object["partial"] = true;
  if (entry.unmeasured) object["unmeasured"] = true;
  const History::Kind kind = History::kindOf(entry, deletable);
  if (kind == History::Kind::putBack) object["putBack"] = true;
  if (entry.putBackAs) object["putBackAs"] = *entry.putBackAs;
  if (kind == History::Kind::movedToTrash) {
    object["movedToTrash"] = true;
    object["whereabouts"] = whereaboutsWord(History::whereabouts(entry));
  }
  return object;
}

// What was put back is on disk again: its row shows no size, only that it was put back. A removal
// that stopped, or was cut short, shows what of it went, or that it couldn't be measured.
std::string sizeCell(const HistoryEntry& entry) {
  if (entry.putBack) return "put back";
  if (entry.unmeasured) return "unknown (cut short)";
  return byteFormatter(entry.bytes) + (entry.partial && entry.bytes > 0 ? " (partly)" : "");
}

// A count as this command's sentences write it: plain digits ("Showing 1 of 1001 entries").
std::string plainCount(long long count) { return std::to_string(count); }

std::string entriesText(std::size_t count) {
  const auto n = static_cast<long long>(count);
  return plainCount(n) + " " + std::string(agreeing(n, "entry", "entries"));
}

// A history that let its oldest entries go says what its sums cover.
std::string totalsText(const History::Tally& sums, const History::Read& history) {
  const std::string covered = history.cut ? "in the newest " + entriesText(history.entries.size()) : "in total";
  std::string text = byteFormatter(sums.freed) + " freed " + covered;
  if (sums.movedToTrash != 0) text += " · " + byteFormatter(sums.movedToTrash) + " moved to the Trash";
  if (sums.partial != 0) text += " · " + plainCount(sums.partial) + " partly removed";
  if (sums.unmeasured != 0) text += " · " + plainCount(sums.unmeasured) + " of unknown size";
  return text + ".";
}

// One row per entry; how to get each back is in the JSON (and on the History screen), so that a
// script reading the table meets only rows of entries.
void printEntries(const std::vector<HistoryEntry>& shown, const History::Read& history, const History::Tally& sums) {
  std::vector<std::vector<std::string>> rows = {{"DATE", "CATEGORY", "SIZE", "ITEM"}};
  for (const auto& entry : shown)
    rows.push_back({tableDate(entry.date), entry.category, sizeCell(entry), escapeName(tilde(entry.name))});
  table(rows, {Align::left, Align::left, Align::right, Align::left});
  printLine("\nShowing " + plainCount(static_cast<long long>(shown.size())) + " of " +
            entriesText(history.entries.size()) + " · " + totalsText(sums, history));
}

}  // namespace

int history(const Args& args) {
  auto limit = static_cast<std::size_t>(args.intOption("limit", 20, 1));
  // What earlier runs left in the journal is folded in first (demonstration runs write nothing):
  // a removal cut short by the end of its process is measured then, once, and shown with what went.
  // The history is shown as it reads whether or not that could be written.
  (void)History::compact();
  // Demonstration runs show the sample history and leave the real file alone.
  History::Read history = Demo::on() ? History::Read{.entries = DemoData::history()} : History::listing();
  std::vector<HistoryEntry>& entries = history.entries;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const HistoryEntry& a, const HistoryEntry& b) { return a.date > b.date; });
  const History::Tally sums = History::tally(entries);
  std::vector<HistoryEntry> shown(entries.begin(), entries.begin() + static_cast<long>(std::min(limit, entries.size())));

  if (args.has("json")) {
    nlohmann::json list = nlohmann::json::array();
    const std::vector<std::string> deletable = History::deletableBases();
    for (const auto& entry : shown) list.push_back(entryJSON(entry, deletable));
    nlohmann::json object = {{"count", entries.size()},
                             {"totalBytes", sums.freed},
                             {"movedToTrashBytes", sums.movedToTrash},
                             {"entries", list}};
    if (history.cut) object["olderDropped"] = true;
    emit(object);
  } else if (shown.empty()) {
    printLine("Nothing cleaned yet.");
  } else {
    printEntries(shown, history, sums);
  }
  return 0;
}

}  // namespace orvane::CLI
