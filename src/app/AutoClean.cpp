#include "app/AutoClean.h"

#include "app/Schedule.h"
#include "core/CleanupLock.h"
#include "core/History.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "ui/Prefs.h"

namespace orvane::AutoClean {

namespace {

std::vector<OrvItem> rulesItems(const Sources& sources, const Rule& rule) {
  const std::string key = rule.key;
  if (key == Prefs::Key::ruleSmartClean) return sources.smartClean();
  if (key == Prefs::Key::ruleDerivedData) return sources.derivedData();
  if (key == Prefs::Key::ruleProjectLeftovers)
    return sources.projectLeftovers(Schedule::leftoverDays(Prefs::intValue(Prefs::Key::ruleProjectLeftoverDays)));
  return sources.mergedWorktrees();
}

}  // namespace

std::vector<OrvItem> gather(const std::function<std::vector<OrvItem>()>& source) {
  // Sources run on a worker thread, where an escaping exception would end the program; a source
  // that fails contributes nothing, as one that finds nothing does.
  try {
    return source();
  } catch (...) {
    return {};
  }
}

const std::vector<Rule>& rules() {
  static const std::vector<Rule> table = {
      {Prefs::Key::ruleSmartClean, "Auto-clean · Smart Clean"},
      {Prefs::Key::ruleDerivedData, "Auto-clean · DerivedData"},
      {Prefs::Key::ruleProjectLeftovers, "Auto-clean · Projects"},
      {Prefs::Key::ruleMergedWorktrees, "Auto-clean · Worktrees"},
  };
  return table;
}

Tally perform(const std::vector<OrvItem>& items, const std::string& category) {
  Tally tally;
  for (const auto& item : items) {
    const OrvAction::Outcome outcome = item.action.execute();
    if (earnsRecord(outcome)) {
      ++tally.items;
      if (outcome.partial) ++tally.partial;
    }
    tally.bytes += freedBy(item, outcome);
    History::keepFirst(tally.unwritten, recordRemoval(category, item, outcome));
  }
  return tally;
}

Tally runRules(const Sources& sources) {
  Tally total;
  for (const Rule& rule : rules()) {
    if (!Prefs::boolValue(rule.key)) continue;
    const Tally tally = perform(gather([&] { return rulesItems(sources, rule); }), rule.category);
    total.items += tally.items;
    total.partial += tally.partial;
    total.bytes += tally.bytes;
    History::keepFirst(total.unwritten, tally.unwritten);
  }
  return total;
}

Report report(const Tally& tally) {
  if (tally.items < 1) return {History::withUnwritten("Auto-clean found nothing to remove.", tally.unwritten), false};
  std::string counts = counted(tally.items, "item", "items");
  if (tally.partial > 0)
    counts += tally.items == 1 ? ", only in part" : ", " + std::to_string(tally.partial) + " of them only in part";
  const std::string freed = "Auto-clean freed " + byteFormatter(tally.bytes) + " (" + counts + ").";
  return {History::withUnwritten(freed, tally.unwritten), true};
}

std::string resultMessage(const Tally& tally) { return report(tally).message; }

std::string quickCleanMessage(const Tally& tally) {
  return History::withUnwritten("Freed " + byteFormatter(tally.bytes) + ".", tally.unwritten);
}

Asked permit(const Services& services) {
  if (!services.cleanupLock) return {Permit{}};
  auto attempt = CleanupLock::tryTake();
  if (!attempt) return {std::nullopt, attempt.refusal, attempt.busy};
  return {Permit{std::move(attempt.lock)}};
}

}  // namespace orvane::AutoClean
