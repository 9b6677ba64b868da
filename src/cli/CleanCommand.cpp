#include <algorithm>

#include "cli/CLI.h"
#include "cli/Junk.h"
#include "core/DiskScanner.h"
#include "core/History.h"
#include "core/Parallel.h"
#include "platform/Format.h"

namespace orvane::CLI {

namespace {

constexpr std::size_t listedFailures = 10;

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

// What a failed item still freed: the part of it that is gone, when something went.
ByteCount partlyFreed(const JunkItem& item) {
  ByteCount gone = item.size - DiskScanner::size(item.path);
  return gone >= 0 ? gone : 0;
}

int deleteItems(const Plan& plan, const Args& args) {
  std::vector<char> deleted(plan.items.size(), 0);
  busy("Cleaning " + plural(static_cast<long long>(plan.items.size()), "item") + "…", args.has("json"), nullptr, [&] {
    parallelFor(plan.items.size(), [&](std::size_t i) { deleted[i] = DiskScanner::remove(plan.items[i].path); });
  });
  ByteCount freed = 0;
  long count = 0;
  std::vector<std::string> failed;
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    const auto& item = plan.items[i];
    if (deleted[i]) {
      History::record("Smart Clean", item.path, item.size, "Rebuilt automatically by the app that made it");
      freed += item.size;
      ++count;
    } else {
      freed += partlyFreed(item);
      failed.push_back(item.path);
    }
  }
  if (args.has("json")) {
    emit({{"dryRun", false}, {"confirmed", true}, {"freed", freed}, {"deleted", count}, {"failed", failed}});
  } else {
    printLine("Freed " + byteFormatter(freed) + " from " + plural(count, "item") + ".");
    if (!failed.empty()) {
      printLine(plural(static_cast<long long>(failed.size()), "item") + " could not be fully deleted (in use or protected):");
      for (std::size_t i = 0; i < failed.size() && i < listedFailures; ++i) printLine("  " + escapeControl(tilde(failed[i])));
      if (failed.size() > listedFailures) printLine("  …");
    }
  }
  return failed.empty() ? 0 : 1;
}

}  // namespace

int clean(const Args& args) {
  if (!args.has("safe")) throw UsageError("clean needs --safe (deletes the ✓ categories from `orvane junk`)");
  if (refusedInDemo(args, "clean")) return 1;
  auto plan = makePlan(scanJunk(args.has("json")));
  if (args.has("dry-run") || !args.has("yes") || plan.items.empty()) return showPlan(plan, args);
  return deleteItems(plan, args);
}

}  // namespace orvane::CLI
