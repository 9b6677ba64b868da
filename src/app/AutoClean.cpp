/*
 * Runs the dialog-free cleanups on the removal road. A rule that is on gathers its items from a
 * source, and perform makes one plan of them under the rule's category. runRules adds the results
 * together, report words them for the user, and permit takes the cross-process cleanup lock when
 * the services use one.
 */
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

// The source is chosen by the rule's key, and any key other than the first three falls to merged
// worktrees. The leftover age is read from the settings at call time and passed through
// Schedule::leftoverDays.
std::vector<OrvItem> rulesItems(const Sources& sources, const Rule& rule) {
  const std::string key = rule.key;
  if (key == Prefs::Key::ruleSmartClean) return sources.smartClean();
  if (key == Prefs::Key::ruleDerivedData) return sources.derivedData();
  if (key == Prefs::Key::ruleProjectLeftovers)
    return sources.projectLeftovers(Schedule::leftoverDays(Prefs::intValue(Prefs::Key::ruleProjectLeftoverDays)));
  return sources.mergedWorktrees();
}

// The road's own sentences about what had gone and what stayed, after the face's first one.
std::string withAftermath(const std::string& line, const Road::Result& result) {
  return joinedSentences({History::withUnwritten(line, result.unwritten), Road::aftermath(result)});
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

Road::Result perform(const std::vector<OrvItem>& items, const std::string& category) {
  Road::Plan plan;
  for (const auto& item : items) plan.items.push_back(Road::itemOf(item, category));
  return Road::run(plan);
}

Road::Result runRules(const Sources& sources) {
  Road::Result total;
  // Rules go in table order, and each checks its switch only when the run reaches it, so one
  // switched off mid-run is skipped.
  for (const Rule& rule : rules())
    if (Prefs::ruleOn(rule.key)) total.add(perform(gather([&] { return rulesItems(sources, rule); }), rule.category));
  return total;
}

Report report(const Road::Result& result) {
  const long items = result.recorded();
  // When nothing is recorded, `left` separates the two cases. Nothing left means nothing was found
  // and the user is not notified. Something left means items stayed, and that does notify.
  if (items < 1) {
    const char* none = result.left == 0 ? "Auto-clean found nothing to remove." : "Auto-clean removed nothing.";
    return {withAftermath(none, result), result.left > 0};
  }
  std::string counts = counted(items, "item", "items");
  if (result.partial > 0)
    counts += items == 1 ? ", only in part" : ", " + grouped(result.partial) + " of them only in part";
  return {withAftermath("Auto-clean freed " + byteFormatter(result.bytes) + " (" + counts + ").", result), true};
}

std::string resultMessage(const Road::Result& result) { return report(result).message; }

std::string quickCleanMessage(const Road::Result& result) {
  return withAftermath("Freed " + byteFormatter(result.bytes) + ".", result);
}

Asked permit(const Services& services) {
  if (!services.cleanupLock) return {Permit{}};
  auto attempt = CleanupLock::tryTake();
  if (!attempt) return {std::nullopt, attempt.refusal, attempt.busy};
  return {Permit{std::move(attempt.lock)}};
}

}  // namespace orvane::AutoClean
