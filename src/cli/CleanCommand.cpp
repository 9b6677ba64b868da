#include <algorithm>

#include "cli/CLI.h"
#include "cli/Junk.h"
#include "core/CleanupLock.h"
#include "core/History.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/Wording.h"
#include "platform/Format.h"

namespace orvane::CLI {

namespace {

constexpr std::size_t listedFailures = 10;

struct Plan {
  std::vector<JunkResult> kept;  // the safe categories, in table order
  std::vector<JunkItem> items;   // their items, category by category
  std::vector<std::string> hints;  // each item's hint, for the history
  ByteCount total = 0;
};

Plan makePlan(std::vector<JunkResult> results) {
  Plan plan;
  for (auto& result : results) {
    if (!result.safe()) continue;
    for (const auto& item : result.items) {
      plan.items.push_back(item);
      plan.hints.push_back(result.category.hintFor(item.path));
      plan.total += item.freeable;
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

// What each line under a heading holds: the path alone, or the path and why it stayed.
enum class Lines { paths, withWhy };

// Up to listedFailures of them, each on a line of its own under `heading`. What could not be
// deleted is a list of paths and nothing else (their reasons are in --json), so a script reads each
// line back as a path; what was left alone or refused says why, as nothing was in use or protected.
void printStayed(const std::string& heading, const std::vector<Road::Result::Stayed>& stayed, Lines lines) {
  if (stayed.empty()) return;
  printLine(heading);
  for (std::size_t i = 0; i < stayed.size() && i < listedFailures; ++i) {
    const auto& [path, outcome] = stayed[i];
    printLine("  " + escapeControl(lines == Lines::withWhy ? leftoverLine(path, outcome.reason(), outcome.partial)
                                                            : tilde(path)));
  }
  if (stayed.size() > listedFailures) printLine("  …");
}

using Stayed = std::vector<Road::Result::Stayed>;

void emitResult(const Road::Result& result, const Stayed& failed, const Stayed& leftAlone) {
  nlohmann::json paths = nlohmann::json::array(), errors = nlohmann::json::array(), alone = nlohmann::json::array();
  for (const auto& item : failed) {
    paths.push_back(item.name);
    errors.push_back({{"path", item.name}, {"error", item.outcome.reason()}, {"partial", item.outcome.partial}});
  }
  for (const auto& item : leftAlone) alone.push_back({{"path", item.name}, {"why", item.outcome.reason()}});
  nlohmann::json object = {{"dryRun", false}, {"confirmed", true}, {"freed", result.bytes}, {"deleted", result.whole},
                           {"failed", paths}, {"errors", errors}};
  if (!leftAlone.empty()) object["leftAlone"] = alone;
  if (result.gone > 0) object["alreadyGone"] = result.gone;
  addUnwritten(object, result.unwritten);
  emit(object);
}

void printResult(const Road::Result& result, const Stayed& failed, const Stayed& leftAlone) {
  const std::string summary = "Freed " + byteFormatter(result.bytes) + " from " + plural(result.whole, "item") + ".";
  printLine(escapeControl(History::withUnwritten(summary, result.unwritten)));
  if (result.gone > 0)
    printLine(plural(result.gone, "item") + " had already gone since the scan; nothing freed for " +
              (result.gone == 1 ? "it." : "them."));
  const auto count = [](const Stayed& items) { return static_cast<long long>(items.size()); };
  printStayed(plural(count(leftAlone), "item") + " " + std::string(agreeing(count(leftAlone), "was", "were")) +
                  " left alone, as what the scan found there isn't there now:",
              leftAlone, Lines::withWhy);
  Stayed refused, others;
  for (const auto& item : failed) (item.outcome.why == Road::Outcome::Why::refused ? refused : others).push_back(item);
  printStayed(plural(count(refused), "item") + " " + std::string(agreeing(count(refused), "was", "were")) + " refused:",
              refused, Lines::withWhy);
  printStayed(plural(count(others), "item") + " could not be fully deleted (in use or protected):", others, Lines::paths);
}

// What stayed is named by its path, which is each item's name on the road. What was left alone
// (its name held something else than the scan found) didn't fail, and is told apart; so is what a
// guard or the walk to it refused, which names its true reason.
void report(const Road::Result& result, const Args& args) {
  Stayed failed, leftAlone;
  for (const auto& item : result.stayed()) (item.outcome.leftAlone() ? leftAlone : failed).push_back(item);
  if (args.has("json")) emitResult(result, failed, leftAlone);
  else printResult(result, failed, leftAlone);
}

// An item is deleted on the road, through the command line's own guard: it deletes only what an
// app rebuilds, so nothing but the home folder's depths, never a project root; and only what the
// listing found at its path, never what an application saved there since.
Road::Outcome removeJunk(const Road::Listed& item) {
  return Road::removeTree(item, OrvSafety::deepInHome(item.path));
}

// The items go on the removal road: the bytes are those the deletes counted as they went, so an
// item that stopped half-way counts with the part that went (and is recorded as partial), and an
// item another cleaner removed first counts nothing here and is not recorded twice.
int deleteItems(const Plan& plan, const Args& args) {
  Road::Plan road{.parallel = true};
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    const JunkItem& item = plan.items[i];
    road.items.push_back({.name = item.path,
                          .work = [listed = Road::Listed{item.path, item.listed}] { return removeJunk(listed); },
                          .expected = item.freeable,
                          .record = Road::Record{"Smart Clean", item.path, plan.hints[i], {item.path}}});
  }
  Road::Result result;
  busy("Cleaning " + plural(static_cast<long long>(plan.items.size()), "item") + "…", args.has("json"), nullptr,
       [&] { result = Road::run(road); });
  report(result, args);
  return result.left == 0 && !result.unwritten ? 0 : 1;
}

}  // namespace

std::unique_ptr<platform::FileLock> cleanupLockOrRefusal() {
  auto attempt = CleanupLock::tryTake();
  if (!attempt) printError(escapeControl("orvane: " + attempt.refusal->why + " Nothing was deleted."));
  return std::move(attempt.lock);
}

int clean(const Args& args) {
  if (!args.has("safe")) throw UsageError("clean needs --safe (deletes the ✓ categories from `orvane junk`)");
  if (refusedInDemo(args, "clean")) return 1;
  auto plan = makePlan(scanJunk(args.has("json")));
  // The safe categories list from the home folder and the XDG base folders.
  const auto roots = platform::userRoots();
  if (!args.has("json")) printRootLinks({roots.begin(), roots.end()});
  if (args.has("dry-run") || !args.has("yes") || plan.items.empty()) return showPlan(plan, args);
  auto lock = cleanupLockOrRefusal();
  if (!lock) return 1;
  return deleteItems(plan, args);
}

}  // namespace orvane::CLI
