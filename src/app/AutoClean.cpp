#include "app/AutoClean.h"

#include "app/Schedule.h"
#include "core/CleanupLock.h"
#include "core/History.h"
#include "core/Road.h"
#include "core/Wording.h"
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
  Road::Plan plan;
  for (const auto& item : items) plan.items.push_back(Road::itemOf(item, category));
  const Road::Result result = Road::run(plan);
  return {.items = result.recorded(), .partial = result.partial, .bytes = result.bytes, .unwritten = result.unwritten,
          .gone = result.goneNames, .failures = result.failures};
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
    total.gone.insert(total.gone.end(), tally.gone.begin(), tally.gone.end());
    total.failures.insert(total.failures.end(), tally.failures.begin(), tally.failures.end());
  }
  return total;
}

// The road's own sentences about what had gone and what stayed, after the face's first one.
std::string withAftermath(std::string line, const Tally& tally) {
  const Road::Result told{.goneNames = tally.gone, .failures = tally.failures};
  return joinedSentences({line, Road::aftermath(told)});
}

Report report(const Tally& tally) {
  if (tally.items < 1) {
    const char* none = tally.failures.empty() ? "Auto-clean found nothing to remove." : "Auto-clean removed nothing.";
    return {withAftermath(History::withUnwritten(none, tally.unwritten), tally), !tally.failures.empty()};
  }
  std::string counts = counted(tally.items, "item", "items");
  if (tally.partial > 0)
    counts += tally.items == 1 ? ", only in part" : ", " + grouped(tally.partial) + " of them only in part";
  const std::string freed = "Auto-clean freed " + byteFormatter(tally.bytes) + " (" + counts + ").";
  return {withAftermath(History::withUnwritten(freed, tally.unwritten), tally), true};
}

std::string resultMessage(const Tally& tally) { return report(tally).message; }

std::string quickCleanMessage(const Tally& tally) {
  return withAftermath(History::withUnwritten("Freed " + byteFormatter(tally.bytes) + ".", tally.unwritten), tally);
}

Asked permit(const Services& services) {
  if (!services.cleanupLock) return {Permit{}};
  auto attempt = CleanupLock::tryTake();
  if (!attempt) return {std::nullopt, attempt.refusal, attempt.busy};
  return {Permit{std::move(attempt.lock)}};
}

}  // namespace orvane::AutoClean
