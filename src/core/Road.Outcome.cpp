#include "core/Road.h"

#include <cerrno>

#include "core/Wording.h"
#include "platform/Paths.h"

// What the road's work on an item came to, and the words that tell it.
namespace orvane::Road {

std::string removalFailure(const std::string& path, const platform::Removal& removal) {
  std::string name = platform::lastComponent(path);
  if (removal.removed > 0) return name + " was only partly deleted: " + removal.reason(path);
  return "Couldn't delete " + name + ": " + removal.reason(path);
}

Outcome unfinished(const std::string& path, const platform::Removal& removal) {
  Outcome outcome = Outcome::leftBehind(Outcome::Why::deleteStopped, removalFailure(path, removal), removal.partial(), removal.freed,
                                        {.changed = removal.partial() ? std::vector<std::string>{path} : std::vector<std::string>{}});
  outcome.error = removal.error;
  outcome.cause = removal.reason(path);
  return outcome;
}

std::string changedFailure(const std::string& path, const std::optional<std::string>& setAside) {
  const std::string name = platform::lastComponent(path);
  if (!setAside) return name + " was left alone: what its name holds now isn't what was listed";
  return name + " was left alone: what its name held isn't what was listed, and that file couldn't go back to its name: it is now " +
         *setAside;
}

std::string appearedFailure(const std::string& path) {
  return platform::lastComponent(path) + " was left alone: it appeared after the list was made";
}

namespace {

// The folder where an item's path now ends lies on another device than the item did: its disk was
// unmounted (the mount point, or a folder above it, is all that is left), not emptied.
bool diskAway(const platform::HeldFolder& reached, const std::optional<platform::Identity>& listed) {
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
  if (!item.held()) return unreached(doing, item.parent.failure(), listed);
  return diskAway(item.parent, listed) ? unmounted(doing) : Outcome::alreadyGone();
}

Outcome unreached(const std::string& doing, const platform::Unreached& failure,
                  const std::optional<platform::Identity>& listed) {
  if (failure.kind == platform::Unreached::Kind::missing) {
    if (listed && diskAway(platform::HeldFolder::reach(platform::parentPath(failure.where)), listed)) return unmounted(doing);
    return Outcome::alreadyGone();
  }
  Outcome outcome = Outcome::leftBehind(Outcome::Why::refused, doing + ": " + failure.sentence());
  outcome.error = failure.error;
  outcome.cause = failure.sentence();
  return outcome;
}

Outcome outcomeOf(const std::string& path, const platform::Removal& removal) {
  if (removal.changed) return Outcome::leftBehind(Outcome::Why::changed, changedFailure(path, removal.setAside));
  // Someone else was first: it was missing, or went while this delete was on its way to it.
  if (removal.removed == 0 && (removal.error == ENOENT || removal.complete())) return Outcome::alreadyGone();
  if (!removal.complete()) return unfinished(path, removal);
  return Outcome::finished(removal.freed, {.gone = {path}});
}

std::string failureLine(const std::string& name, const Outcome& outcome) {
  return outcome.namesItem ? outcome.failure : name + ": " + outcome.failure;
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

std::string goneSentence(const Result& result, bool nothingFreed) {
  if (result.goneNames.empty()) return "";
  std::string line = result.goneNames.size() == 1 ? result.goneNames.front() + " was"
                                                  : grouped(static_cast<long long>(result.goneNames.size())) + " items were";
  return line + (nothingFreed ? " already gone; nothing freed." : " already gone.");
}

std::string failedSentence(const Result& result) { return failedSentence(result.failures); }

std::string failedSentence(const std::vector<std::string>& failures) {
  if (failures.empty()) return "";
  std::string line = grouped(static_cast<long long>(failures.size())) + " failed: ";
  for (std::size_t i = 0; i < failures.size() && i < 3; ++i) line += (i ? " · " : "") + failures[i];
  return line;
}

std::string aftermath(const Result& result) { return joinedSentences({goneSentence(result, false), failedSentence(result)}); }

}  // namespace orvane::Road
