/*
 * Runs a provider-backed command: loads the provider's groups of items, then either lists them or
 * cleans the pre-selected ones. provider is the entry point, and chooseMode validates the flags
 * before anything loads. The clean path shows a plan unless --yes is given without --dry-run. It
 * then takes the cleanup lock and hands the items to the Road, which runs them in parallel or in
 * order and records history. report and reported turn the Road's result into text or JSON and an
 * exit code. describe, itemJSON, badgeText and commandText are shared formatting helpers for items
 * and their actions.
 */
#include <set>

#include "core/History.h"
#include "core/Road.h"
#include "cli/CLI.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "sources/SourceTable.h"

namespace orvane::CLI {

namespace {

// A group paired with the items of it that are to be shown, copied out so filtering leaves the
// group itself unchanged.
struct Listed {
  GroupPtr group;
  std::vector<OrvItem> items;
};

enum class Mode { list, clean };

// The subcommand defaults to list, which rejects --yes and --dry-run. Any word other than list or
// clean is a usage error, and clean requires --selected before it will do anything.
Mode chooseMode(const std::string& word, const Args& args) {
  std::string sub = args.positional.empty() ? "list" : args.positional.front();
  if (sub == "list") {
    if (args.has("yes") || args.has("dry-run"))
      throw UsageError("--yes and --dry-run only apply to `" + word + " clean --selected`");
    return Mode::list;
  }
  if (sub != "clean")
    throw UsageError("unknown " + word + " subcommand '" + sub + "' (expected 'clean')");
  if (!args.has("selected"))
    throw UsageError(word + " clean needs --selected (runs every pre-selected item; see `orvane " +
                     word + " --selected`)");
  return Mode::clean;
}

// With onlySelected, unselected items are dropped and groups left empty are omitted. Without it
// every group appears, even one with no items.
std::vector<Listed> listedPairs(const ProviderResult& result, bool onlySelected) {
  std::vector<Listed> pairs;
  for (const auto& group : result.groups) {
    Listed pair{group, {}};
    for (const auto& item : group->items())
      if (!onlySelected || item.selected) pair.items.push_back(item);
    if (!onlySelected || !pair.items.empty()) pairs.push_back(std::move(pair));
  }
  return pairs;
}

// Flattens the selected items of every group in group order; this is the whole set that clean
// works on.
std::vector<OrvItem> selectedItems(const ProviderResult& result) {
  std::vector<OrvItem> items;
  for (const auto& group : result.groups)
    for (const auto& item : group->items())
      if (item.selected) items.push_back(item);
  return items;
}

std::vector<std::string> badgeTexts(const std::vector<Badge>& badges) {
  std::vector<std::string> texts;
  for (const auto& badge : badges) texts.push_back(badge.text);
  return texts;
}

// An unknown size shows as a dash rather than as zero bytes.
std::string sizeCell(const std::optional<ByteCount>& bytes) {
  return bytes ? byteFormatter(*bytes) : "—";
}

// --- list mode ---

nlohmann::json groupJSON(const Listed& pair) {
  nlohmann::json group = {{"id", pair.group->id},
                          {"title", pair.group->title},
                          {"subtitle", pair.group->subtitle},
                          {"badges", badgeTexts(pair.group->badges())},
                          {"total", freeableTotal(pair.items)},
                          {"items", nlohmann::json::array()}};
  // lastActive and note are written only when present, so a missing key means no value rather than
  // an empty one.
  if (pair.group->lastActive) group["lastActive"] = iso(*pair.group->lastActive);
  if (pair.group->note()) group["note"] = *pair.group->note();
  for (const auto& item : pair.items) group["items"].push_back(itemJSON(item));
  return group;
}

void printGroup(const Listed& pair) {
  // The heading total covers only the listed items, so under --selected it is the pre-selected
  // total.
  std::string heading = escapeName(pair.group->title) + "  " + byteFormatter(freeableTotal(pair.items));
  if (!pair.group->badges().empty()) heading += "  " + badgeText(pair.group->badges());
  printLine(escapeControl(heading));
  if (!pair.group->subtitle.empty()) printLine("  " + escapeControl(pair.group->subtitle));
  if (pair.group->note()) printLine("  " + escapeControl(*pair.group->note()));
  std::vector<std::vector<std::string>> rows;
  for (const auto& item : pair.items) {
    std::string name = escapeName(item.name);
    if (!item.badges.empty()) name += "  " + badgeText(item.badges);
    // The checkbox column shows pre-selection. Space freed comes before apparent size, matching
    // the legend printed in the summary.
    rows.push_back({item.selected ? "[x]" : "[ ]", sizeCell(item.freeable), sizeCell(item.size), name});
  }
  // Why an item's work doesn't run, on a line of its own under its row.
  table(rows, {Align::left, Align::right, Align::right, Align::left}, "  ",
        [&pair](std::size_t index) { return pair.items[index].note; });
  printLine("");
}

struct Totals {
  std::size_t count = 0;
  ByteCount freeable = 0;
  ByteCount selected = 0;
  bool anySelected = false;
};

// Items with no freeable figure count as zero. The selected total adds only selected items, so it
// can't exceed the freeable total.
Totals totalsOf(const std::vector<Listed>& pairs) {
  Totals totals;
  for (const auto& pair : pairs)
    for (const auto& item : pair.items) {
      ++totals.count;
      totals.freeable += item.freeable.value_or(0);
      if (item.selected) totals.selected += item.freeable.value_or(0);
      // anySelected decides whether the dry-run hint is printed at the end of the listing.
      totals.anySelected = totals.anySelected || item.selected;
    }
  return totals;
}

void emitList(const std::string& word, const ProviderResult& result, const std::vector<Listed>& pairs,
              const Totals& totals) {
  nlohmann::json object = {{"provider", word},
                           {"total", totals.freeable},
                           {"selectedTotal", totals.selected},
                           {"groups", nlohmann::json::array()}};
  if (result.note) object["note"] = *result.note;
  for (const auto& pair : pairs) object["groups"].push_back(groupJSON(pair));
  emit(object);
}

void printList(const std::string& word, const ProviderResult& result, const std::vector<Listed>& pairs,
               const Totals& totals) {
  for (const auto& pair : pairs) printGroup(pair);
  if (result.note) {
    printLine(escapeControl(*result.note));
    printLine("");
  }
  std::string summary = plural(static_cast<long long>(totals.count), "item") + " · " +
                        byteFormatter(totals.freeable) + " freeable · " + byteFormatter(totals.selected) +
                        " pre-selected [x]";
  // The column legend is printed only when a table was printed to explain.
  if (totals.count > 0) summary += "  (columns: space freed, apparent size)";
  printLine(summary);
  if (totals.anySelected)
    printLine("Preview cleanup with `orvane " + word + " clean --selected --dry-run`.");
}

int listScreen(const std::string& word, const ProviderResult& result, const Args& args) {
  // In list mode, --selected filters the listing, and the totals are computed from the filtered
  // pairs.
  auto pairs = listedPairs(result, args.has("selected"));
  Totals totals = totalsOf(pairs);
  if (args.has("json")) emitList(word, result, pairs, totals);
  else printList(word, result, pairs, totals);
  return 0;
}

// --- clean mode ---

// The screen's note goes with its plan: what it says about the screen (that its tool doesn't run
// here, say) holds for what would run too.
int showPlan(const std::string& word, const std::vector<OrvItem>& items, const std::optional<std::string>& note,
             const Args& args) {
  ByteCount total = freeableTotal(items);
  std::vector<std::string> warnings;
  for (const auto& item : items)
    if (item.warning) warnings.push_back(*item.warning);
  bool dryRun = args.has("dry-run");
  // The JSON plan is always marked dryRun true and confirmed false, because nothing has run at
  // this point.
  if (args.has("json")) {
    nlohmann::json plan = {{"provider", word}, {"dryRun", true},       {"confirmed", false},
                           {"wouldFree", total}, {"warnings", warnings}, {"items", nlohmann::json::array()}};
    if (note) plan["note"] = *note;
    for (const auto& item : items) plan["items"].push_back(itemJSON(item));
    emit(plan);
    // Without --dry-run and with items to run, needConfirmation's result becomes the exit code, so
    // a JSON plan can still exit non-zero.
    return dryRun || items.empty() ? 0 : needConfirmation(args, "run them");
  }
  // Nothing to do is all there is to say: a note about the screen is for what would run.
  if (items.empty()) {
    printLine("No pre-selected " + word + " items. Nothing to do.");
    return 0;
  }
  if (note) printLine(escapeControl(*note));
  std::vector<std::vector<std::string>> rows;
  for (const auto& item : items) rows.push_back({sizeCell(item.freeable), escapeName(item.name), describe(item.action)});
  table(rows, {Align::right, Align::left, Align::left});
  if (!warnings.empty()) {
    printLine("\nWarnings:");
    for (const auto& warning : warnings) printLine("  ! " + escapeControl(warning));
  }
  // The verb follows --dry-run: "Would run" for a preview, "Will run" when confirmation comes
  // next.
  printLine(std::string("\n") + (dryRun ? "Would run" : "Will run") + " " +
            plural(static_cast<long long>(items.size()), "action") + ", freeing about " + byteFormatter(total) + ".");
  // A dry run ends here with success; otherwise needConfirmation decides the exit code.
  if (dryRun) return 0;
  return needConfirmation(args, "run them");
}

// The items go on the removal road, which counts and records each as it finishes. Plain
// deletions and independent works (sharing one duplicate set, say) touch only their own files, so
// they run side by side. Tool commands may depend on each other's effects, so they run in order;
// the road runs a command that several items name once, and only its first item is announced.
// Recorded as the screen of the same list records it in the window.
std::string historyCategory(const std::string& word) {
  // Finds the source whose command matches the word. Any word with no listed source is recorded
  // under Developer.
  for (const Source* source : Sources::lists())
    if (source->command == word) return source->historyCategory();
  return "Developer";
}

Road::Result perform(const std::string& word, const std::vector<OrvItem>& items, bool quiet) {
  // mayRunTogether decides for the whole plan at once; there is no mix of parallel and sequential
  // items.
  Road::Plan plan{.parallel = mayRunTogether(items)};
  const std::string category = historyCategory(word);
  for (const auto& item : items) plan.items.push_back(Road::itemOf(item, category));
  // In parallel no per-item lines are printed. One spinner covers the run, and quiet (--json)
  // suppresses it.
  if (plan.parallel) {
    Road::Result result;
    busy("Cleaning " + plural(static_cast<long long>(items.size()), "item") + "…", quiet, nullptr,
         [&] { result = Road::run(plan); });
    return result;
  }
  // Keyed by the whole command list, so two items count as the same only when every argv in them
  // matches.
  std::set<std::vector<std::vector<std::string>>> announced;
  if (!quiet)
    plan.starting = [&](std::size_t i) {
      const auto& action = items[i].action;
      // insert reports false for a command list already seen, and that item prints nothing.
      if (action.kind == OrvAction::Kind::commands && !announced.insert(action.commands).second) return;
      printLine(escapeControl("[" + std::to_string(i + 1) + "/" + std::to_string(items.size()) + "] " + items[i].name +
                              ": " + describe(action)));
    };
  return Road::run(plan);
}

// The road wrote the history as each item finished; a failure that still freed something was
// recorded with what it freed, marked partial.
// What was left alone (its name held something else than was listed) is told apart from what
// failed, as every face tells it: it was refused, not tried.
void report(const std::string& word, const Road::Result& result, bool json) {
  // stayed() holds the items that didn't finish; each one is either left alone or failed, and the
  // two are listed separately.
  const auto stayed = result.stayed();
  if (json) {
    nlohmann::json failed = nlohmann::json::array(), leftAlone = nlohmann::json::array();
    for (const auto& item : stayed) {
      if (item.outcome.leftAlone()) {
        leftAlone.push_back({{"name", item.name}, {"why", item.outcome.reason()}});
        continue;
      }
      nlohmann::json entry = {{"name", item.name}, {"error", item.outcome.statedFailure()}};
      // The partial key appears only for a failure that still freed something, so its absence
      // means nothing was freed.
      if (item.outcome.partial) entry["partial"] = true;
      failed.push_back(entry);
    }
    nlohmann::json object = {{"provider", word}, {"dryRun", false}, {"confirmed", true}, {"freed", result.bytes},
                             {"done", result.whole}, {"failed", failed}};
    if (!leftAlone.empty()) object["leftAlone"] = leftAlone;
    // alreadyGone appears only when some items had vanished before their turn.
    if (!result.goneNames.empty()) object["alreadyGone"] = result.goneNames;
    addUnwritten(object, result.unwritten);
    emit(object);
    return;
  }
  std::string counts = plural(result.whole, "item") + " done";
  // The already-gone and left-alone counts are added only when non-zero, so a clean run reads just
  // "N items done".
  if (result.gone > 0) counts += ", " + std::to_string(result.gone) + " already gone";
  if (!result.leftAloneNames.empty())
    counts += ", " + std::to_string(result.leftAloneNames.size()) + " left alone";
  const std::string summary = "Freed " + byteFormatter(result.bytes) + " (" + counts + ").";
  printLine(escapeControl(History::withUnwritten(summary, result.unwritten)));
  for (const auto& name : result.goneNames) printLine(escapeControl("  already gone, nothing freed: " + name));
  for (const auto& item : stayed)
    if (item.outcome.leftAlone())
      printLine("  left alone: " + escapeControl(item.name) + ": " + escapeControl(item.outcome.reason()));
  // The failure is the work's own words, as its action states them (a delete that stopped: "Couldn't
  // delete node_modules: Operation not permitted"): this list names the item before it. A tool's
  // failure is the lines it said (Shell::failureText), each shown as a line of its own below the
  // first, set in under it; every other failure is Orvane's sentence, with names from disk in it,
  // shown as one line.
  for (const auto& item : stayed) {
    if (item.outcome.leftAlone()) continue;
    const std::string& failure = item.outcome.statedFailure();
    // Only a tool's failure keeps its line breaks; each line after the first is indented four
    // spaces under the item's line.
    const bool lines = item.outcome.why == Road::Outcome::Why::toolFailed;
    printLine("  failed: " + escapeControl(item.name) + ": " +
              (lines ? replacedAll(escapeLines(failure), "\n", "\n    ") : escapeControl(failure)));
  }
}

int reported(const std::string& word, const Road::Result& result, bool json) {
  report(word, result, json);
  // Exits 1 when any item remained or history wasn't fully written; it exits 0 only when both
  // conditions are clear.
  return result.left == 0 && !result.unwritten ? 0 : 1;
}

int act(const std::string& word, const std::vector<OrvItem>& items, const Args& args) {
  // --json both silences progress output and selects the JSON report.
  return reported(word, perform(word, items, args.has("json")), args.has("json"));
}

int cleanScreen(const std::string& word, const ProviderResult& result, const Args& args) {
  auto items = selectedItems(result);
  // Shows the plan instead of acting under --dry-run, without --yes, or when nothing is selected;
  // only --yes with items goes on.
  if (args.has("dry-run") || !args.has("yes") || items.empty()) return showPlan(word, items, result.note, args);
  // The lock stays held by this local until the run returns. When it can't be had, the command
  // exits 1.
  auto lock = cleanupLockOrRefusal();
  if (!lock) return 1;
  return act(word, items, args);
}

}  // namespace

// For callers that already ran the Road. With no items it falls back to the plan, which prints the
// nothing-to-do line or an empty JSON plan; otherwise it reports the given result.
int reportClean(const std::string& word, const std::vector<OrvItem>& items, const Road::Result& result,
                const std::optional<std::string>& note, const Args& args) {
  if (items.empty()) return showPlan(word, items, note, args);
  return reported(word, result, args.has("json"));
}

// Badges "new" and "big" become "[new] [big]".
std::string badgeText(const std::vector<Badge>& badges) {
  std::vector<std::string> bracketed;
  for (const auto& badge : badges) bracketed.push_back("[" + badge.text + "]");
  return joined(bracketed, " ");
}

nlohmann::json itemJSON(const OrvItem& item) {
  nlohmann::json object = {{"id", item.id},
                           {"name", item.name},
                           {"detail", item.detail},
                           {"selected", item.selected},
                           {"badges", badgeTexts(item.badges)},
                           {"action", describe(item.action)}};
  if (item.size) object["size"] = *item.size;
  if (item.freeable) object["freeable"] = *item.freeable;
  if (item.warning) object["warning"] = *item.warning;
  if (item.note) object["note"] = *item.note;
  if (item.restoreHint) object["restoreHint"] = *item.restoreHint;
  if (item.revealPath) object["path"] = *item.revealPath;
  return object;
}

std::string commandText(const std::vector<std::string>& argv) {
  std::vector<std::string> words;
  // Each argument passes through shellWord before joining, so the shown line can be read as one
  // shell command.
  for (const auto& word : argv) words.push_back(shellWord(word));
  return joined(words, " ");
}

namespace {

std::string commandsText(const std::vector<std::vector<std::string>>& commands) {
  std::vector<std::string> shown;
  // Each argv is taken by value so the executable can be cut to its last path component without
  // touching the action; a command run as /usr/bin/git is shown starting with git.
  for (auto argv : commands) {
    if (argv.empty()) {
      shown.push_back("(empty command)");
      continue;
    }
    argv.front() = platform::lastComponent(argv.front());
    shown.push_back(commandText(argv));
  }
  // Several commands are joined with " && ", and an empty list reads "no commands".
  return shown.empty() ? "no commands" : joined(shown, " && ");
}

}  // namespace

std::string describe(const OrvAction& action) {
  switch (action.kind) {
    case OrvAction::Kind::removePaths:
      if (action.paths.empty()) return "delete nothing";
      if (action.paths.size() == 1) return "delete " + tilde(action.paths.front());
      // Several paths are summed up by the parent of the first path only. Three paths under ~/x
      // read "delete 3 paths in ~/x".
      return "delete " + std::to_string(action.paths.size()) + " paths in " +
             tilde(platform::parentPath(action.paths.front()));
    case OrvAction::Kind::trash: {
      std::vector<std::string> shown;
      for (const auto& path : action.paths) shown.push_back(tilde(path));
      return "move to Trash: " + joined(shown, ", ");
    }
    case OrvAction::Kind::admin:
      // What will run as root is shown in full, executable path included.
      return "as administrator: " + commandText(action.adminArgv);
    case OrvAction::Kind::custom:
      // A custom action with no commands gets a generic label; with commands it reads like a
      // commands action.
      return action.commands.empty() ? "custom action" : commandsText(action.commands);
    case OrvAction::Kind::commands:
      return commandsText(action.commands);
  }
  return "";
}

int provider(const std::string& word, const Provider& loader, const Args& args) {
  Mode mode = chooseMode(word, args);
  // Checked before the provider loads, so a refused clean does no loading at all.
  if (mode == Mode::clean && refusedInDemo(args, "run the selected items")) return 1;
  ProviderResult result;
  // The loader runs under the spinner, which --json silences; the result is then listed or cleaned
  // according to the mode chosen above.
  busy("Loading " + word + "…", args.has("json"), nullptr, [&] { result = loader(); });
  return mode == Mode::list ? listScreen(word, result, args) : cleanScreen(word, result, args);
}

}  // namespace orvane::CLI
