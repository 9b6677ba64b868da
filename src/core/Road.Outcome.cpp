/*
 * Turns what happened to an item into an Outcome and into the sentences the user reads. notFound
 * and unreached decide whether an item that couldn't be reached was already gone, sits on a disk
 * that was unmounted, or was refused. The Outcome factories set each state. shown escapes a
 * finished Result's names and failure lines for display, and the three sentence builders feed
 * aftermath.
 */
#include "core/Road.h"

#include <cerrno>

#include "core/Wording.h"
#include "platform/Paths.h"
#include "platform/Text.h"

// What the road's work on an item came to, and the words that tell it.
namespace orvane::Road {

namespace {

// The folder where an item's path now ends lies on another device than the item did: its disk was
// unmounted (the mount point, or a folder above it, is all that is left), not emptied.
bool diskAway(const platform::HeldFolder& reached, const std::optional<platform::Identity>& listed) {
  // Without a listed identity there is no device to compare, so a missing item counts as already
  // gone rather than unmounted.
  if (!listed || !reached.held()) return false;
  const auto at = reached.identity();
  return at && at->device != listed->device;
}

Outcome unmounted(const std::string& doing) {
  const std::string why = "its disk isn't mounted any more";
  Outcome outcome = Outcome::leftBehind(Outcome::Why::unmounted, doing + ": " + why);
  outcome.cause = why;
  return outcome;
}

}  // namespace

Outcome notFound(const std::string& doing, const platform::HeldItem& item, const std::optional<platform::Identity>& listed) {
  // When the parent couldn't be held, the walk's failure decides the outcome instead of the
  // parent's device.
  if (!item.held()) return unreached(doing, item.parent.failure(), listed);
  return diskAway(item.parent, listed) ? unmounted(doing) : Outcome::alreadyGone();
}

Outcome unreached(const std::string& doing, const platform::Unreached& failure,
                  const std::optional<platform::Identity>& listed) {
  if (failure.kind == platform::Unreached::Kind::missing) {
    // For a missing path, its parent folder is reached again by path. If that folder now lies on
    // another device than the listed item did, only the mount point or a folder above it is left,
    // so the disk was unmounted.
    if (listed && diskAway(platform::HeldFolder::reach(platform::parentPath(failure.where)), listed)) return unmounted(doing);
    return Outcome::alreadyGone();
  }
  const std::string why = homeSentence(failure);
  // Any failure other than missing is a refusal. It keeps the errno so that needsAdministrator can
  // tell EPERM and EACCES apart from other failures.
  Outcome outcome = Outcome::leftBehind(Outcome::Why::refused, doing + ": " + why);
  outcome.error = failure.error;
  outcome.cause = why;
  return outcome;
}

std::string failureLine(const std::string& name, const Outcome& outcome) {
  // When namesItem is false, the name is put in front. For example, name "cache" and failure "exit
  // 1" give "cache: exit 1".
  return outcome.namesItem ? outcome.failure : name + ": " + outcome.failure;
}

std::string shownFailure(const std::string& failure, Outcome::Why why) {
  // A tool's failure is its own output and may span lines, so its line breaks are escaped; any
  // other failure is escaped as a name.
  return why == Outcome::Why::toolFailed ? escapeLines(failure) : escapeName(failure);
}

Result shown(Result result) {
  std::vector<std::string> failures, leftAlone;
  // stayed pairs each left outcome with the leftNames entry at the same position. The lines Tally
  // built unescaped are rebuilt here from escaped text.
  for (const auto& [name, outcome] : result.stayed()) {
    Outcome worded = outcome;
    worded.failure = shownFailure(outcome.failure, outcome.why);
    (outcome.leftAlone() ? leftAlone : failures).push_back(failureLine(escapeName(name), worded));
  }
  result.failures = std::move(failures);
  result.leftAlone = std::move(leftAlone);
  for (auto& name : result.goneNames) name = escapeName(name);
  for (auto& name : result.leftAloneNames) name = escapeName(name);
  if (result.unwritten) result.unwritten->why = escapeName(result.unwritten->why);
  return result;
}

bool Outcome::needsAdministrator() const { return error == EPERM || error == EACCES; }

Outcome Outcome::finished(ByteCount bytes, Removals::Change change) {
  return {.state = State::whole, .bytes = bytes, .change = std::move(change)};
}

Outcome Outcome::unmeasured(Removals::Change change) {
  return {.state = State::whole, .measured = false, .change = std::move(change)};
}

Outcome Outcome::alreadyGone() { return {.state = State::gone}; }

Outcome Outcome::leftBehind(Why why, std::string failure, bool partial, ByteCount partBytes, Removals::Change change) {
  return {.state = State::left, .bytes = partBytes, .partial = partial, .why = why, .failure = std::move(failure),
          .change = std::move(change)};
}

std::string goneSentence(const Result& result, bool nothingFreed, Digits digits) {
  return goneSentence(result.goneNames, nothingFreed, digits);
}

std::string goneSentence(const std::vector<std::string>& names, bool nothingFreed, Digits digits) {
  if (names.empty()) return "";
  std::string line =
      names.size() == 1 ? names.front() + " was" : number(static_cast<long long>(names.size()), digits) + " items were";
  return line + (nothingFreed ? " already gone; nothing freed." : " already gone.");
}

std::string leftAloneSentence(const Result& result) {
  const auto& names = result.leftAloneNames;
  if (names.empty()) return "";
  // The only leftAlone line already reads "<name> was left alone: <reason>", so only a full stop
  // is added.
  if (names.size() == 1) return result.leftAlone.front() + ".";
  std::string listed;
  // At most three names are listed, with "…" after them when there are more.
  for (std::size_t i = 0; i < names.size() && i < 3; ++i) listed += (i ? ", " : "") + names[i];
  return counted(static_cast<long long>(names.size()), "item", "items") + " were left alone (" + listed +
         (names.size() > 3 ? "…" : "") + "): what their names hold now isn't what was listed.";
}

std::string failedSentence(const Result& result) { return failedSentence(result.failures); }

std::string failedSentence(const std::vector<std::string>& failures) {
  if (failures.empty()) return "";
  // The full count comes first, then at most the first three failure lines, joined by " · ".
  std::string line = grouped(static_cast<long long>(failures.size())) + " failed: ";
  for (std::size_t i = 0; i < failures.size() && i < 3; ++i) line += (i ? " · " : "") + failures[i];
  return line;
}

std::string aftermath(const Result& result) {
  return joinedSentences({goneSentence(result, false), leftAloneSentence(result), failedSentence(result)});
}

}  // namespace orvane::Road
