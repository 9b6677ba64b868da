#include <algorithm>

#include "cli/CLI.h"
#include "cli/Junk.h"
#include "core/CleanupLock.h"
#include "core/DiskScanner.h"
#include "core/History.h"
#include "core/Road.h"
#include "platform/Format.h"

namespace orvane::CLI {

namespace {

constexpr std::size_t listedFailures = 10;
constexpr const char* restoreHint = "Rebuilt automatically by the app that made it";

struct Plan {
  std::vector<JunkResult> kept;  // the safe categories, in table order
  std::vector<JunkItem> items;   // their items, category by category
  ByteCount total = 0;
};

Plan makePlan(std::vector<JunkResult> results) {
  Plan plan;
  for (auto& result : results) {
    if (!result.safe()) continue;
    for (const auto& item : result.items) {
      plan.items.push_back(item);
      plan.total += item.size;
    }
    plan.kept.push_back(std::move(result));
  }
  return plan;
}

int showPlan(const Plan& plan, const Args& args) {
  bool dryRun = args.has("dry-run");
  if (args.has("json")) {
    nlohmann::json categories = nlohmann::json::array();
    for (const auto& result : plan.kept) categories.push_back(junkJSON(result));
    emit({{"dryRun", true}, {"confirmed", false}, {"wouldFree", plan.total}, {"count", plan.items.size()},
          {"categories", categories}});
  } else {
    std::vector<std::vector<std::string>> rows = {{"SIZE", "ITEMS", "CATEGORY"}};
    for (const auto& result : plan.kept)
      rows.push_back({byteFormatter(result.total()), std::to_string(result.items.size()), result.category.title});
    table(rows, {Align::right, Align::right, Align::left});
    printLine(std::string("\n") + (dryRun ? "Would delete" : "Will delete") + " " +
              plural(static_cast<long long>(plan.items.size()), "item") + ", freeing about " +
              byteFormatter(plan.total) + ".");
  }
  if (dryRun || plan.items.empty()) return 0;
  return needConfirmation(args, "delete them");
}

// One item that did not fully go, and why.
struct Failed {
  std::string path;
  std::string reason;
  bool partial = false;

  std::string line() const { return leftoverLine(path, reason, partial); }
  nlohmann::json json() const { return {{"path", path}, {"error", reason}, {"partial", partial}}; }
};

void report(ByteCount freed, long count, long gone, const std::vector<Failed>& failed,
            const History::Unwritten& unwritten, const Args& args) {
  if (args.has("json")) {
    nlohmann::json paths = nlohmann::json::array(), errors = nlohmann::json::array();
    for (const auto& failure : failed) {
      paths.push_back(failure.path);
      errors.push_back(failure.json());
    }
    nlohmann::json object = {{"dryRun", false}, {"confirmed", true}, {"freed", freed}, {"deleted", count},
                             {"failed", paths}, {"errors", errors}};
    if (gone > 0) object["alreadyGone"] = gone;
    addUnwritten(object, unwritten);
    emit(object);
    return;
  }
  const std::string summary = "Freed " + byteFormatter(freed) + " from " + plural(count, "item") + ".";
  printLine(escapeControl(History::withUnwritten(summary, unwritten)));
  if (gone > 0) printLine(plural(gone, "item") + " had already gone since the scan; nothing freed for " +
                          (gone == 1 ? "it." : "them."));
  if (failed.empty()) return;
  printLine(plural(static_cast<long long>(failed.size()), "item") + " could not be fully deleted (in use or protected):");
  for (std::size_t i = 0; i < failed.size() && i < listedFailures; ++i) printLine("  " + escapeControl(failed[i].line()));
  if (failed.size() > listedFailures) printLine("  …");
}

// The delete of one item through the command line's guard: at least two levels below the home
// folder, never following a link.
Road::Done removeJunk(const std::string& path) {
  const auto removal = DiskScanner::removeReporting(path);
  if (!removal)
    return Road::Done::leftBehind(Road::Done::Why::refused, "refused: not at least two levels below the home folder");
  return Road::doneOf(path, *removal);
}

// The items go on the removal road: the bytes are those the deletes counted as they went, so an
// item that stopped half-way counts with the part that went (and is recorded as partial), and an
// item another cleaner removed first counts nothing here and is not recorded twice.
int deleteItems(const Plan& plan, const Args& args) {
  Road::Plan road{.parallel = true};
  for (const auto& item : plan.items)
    road.items.push_back({.name = item.path,
                          .work = [path = item.path] { return removeJunk(path); },
                          .expected = item.size,
                          .record = Road::Record{"Smart Clean", item.path, restoreHint}});
  Road::Result result;
  busy("Cleaning " + plural(static_cast<long long>(plan.items.size()), "item") + "…", args.has("json"), nullptr,
       [&] { result = Road::run(road); });
  std::vector<Failed> failed;
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    const Road::Done& done = result.items[i];
    if (done.state == Road::Done::State::left)
      failed.push_back({plan.items[i].path, done.reason(), done.partial});
  }
  report(result.bytes, result.done, result.gone, failed, result.unwritten, args);
  return failed.empty() && !result.unwritten ? 0 : 1;
}

}  // namespace

std::unique_ptr<platform::FileLock> cleanupLockOrRefusal() {
  auto attempt = CleanupLock::tryTake();
  if (!attempt) printError(escapeControl("orvane: " + attempt.refusal + " Nothing was deleted."));
  return std::move(attempt.lock);
}

int clean(const Args& args) {
  if (!args.has("safe")) throw UsageError("clean needs --safe (deletes the ✓ categories from `orvane junk`)");
  if (refusedInDemo(args, "clean")) return 1;
  auto plan = makePlan(scanJunk(args.has("json")));
  if (args.has("dry-run") || !args.has("yes") || plan.items.empty()) return showPlan(plan, args);
  auto lock = cleanupLockOrRefusal();
  if (!lock) return 1;
  return deleteItems(plan, args);
}

}  // namespace orvane::CLI
