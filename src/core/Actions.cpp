#include <algorithm>
#include <cerrno>

#include "core/DiskScanner.h"
#include "core/Model.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "core/Wording.h"
#include "platform/Landlock.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "platform/SystemProgram.h"

namespace orvane {

namespace {

constexpr double commandTimeout = 300;

using Outcome = Road::Outcome;
using State = Road::Outcome::State;
using Why = Road::Outcome::Why;

using Identities = std::vector<std::optional<platform::Identity>>;

// The path as its list named it. An action always lists its paths as it is made; one that names
// more paths than it listed (none can be made so) leaves the rest unless nothing is there.
Road::Listed listedAt(const std::vector<std::string>& paths, const Identities& listed, std::size_t index) {
  return {paths[index], index < listed.size() ? listed[index] : std::nullopt};
}

// The freed bytes are what this process's deletes counted: a path another cleaner removed first
// adds nothing, and one that stopped half-way adds the part that went. Each path takes the road's
// own delete, guard included, and goes only while it is what was listed.
Outcome removeEach(const std::vector<std::string>& paths, const Identities& listed, const std::string& called = "") {
  ByteCount freed = 0;
  bool acted = false;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Outcome outcome = Road::removeTree(listedAt(paths, listed, i), paths.size() == 1 ? called : "");
    freed += outcome.bytes;
    if (outcome.state == State::gone) continue;
    acted = acted || outcome.went();
    if (outcome.state == State::left) {
      outcome.bytes = freed;
      outcome.partial = acted;
      return outcome;
    }
  }
  return acted ? Outcome::finished(freed) : Outcome::alreadyGone();
}

// Each path takes the road's move to the Trash, guard included; what moved is what counts.
Outcome trashEach(const std::vector<std::string>& paths, const Identities& listed) {
  ByteCount moved = 0;
  std::vector<TrashPlace> trashed;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Outcome outcome = Road::moveToTrash(listedAt(paths, listed, i));
    if (outcome.state == State::gone) continue;
    if (outcome.state == State::left) {
      outcome.bytes = moved;
      outcome.partial = !trashed.empty();
      outcome.moved = true;
      outcome.trashed = std::move(trashed);
      return outcome;
    }
    moved += outcome.bytes;
    trashed.insert(trashed.end(), outcome.trashed.begin(), outcome.trashed.end());
  }
  if (trashed.empty()) return Outcome::alreadyGone();
  Outcome outcome = Outcome::finished(moved);
  outcome.moved = true;
  outcome.trashed = std::move(trashed);
  return outcome;
}

// What a tool or a closure that can't count said: done, or left with its own words.
Outcome toldBy(const std::optional<Failure>& failure) {
  return failure ? Outcome::leftBehind(Why::toolFailed, failure->why) : Outcome::unmeasured();
}

// Only the system's own pkexec asks for the password: never one found on a search path, where a
// look-alike that any `pip install --user` can drop would receive the call and could show a fake
// dialog. Where /bin is a link to /usr/bin both name the same file.
const std::vector<std::string> pkexecPaths = {"/usr/bin/pkexec", "/bin/pkexec"};

}  // namespace

std::optional<Failure> OrvAction::administratorUnavailable() {
  if (platform::effectiveUser() == 0) return std::nullopt;
  const auto pkexec = platform::systemProgram(pkexecPaths);
  if (!pkexec.path && !pkexec.refusal)
    return Failure{"Administrator rights are needed, and pkexec, which asks for them, isn't installed (there is no " +
                   pkexecPaths[0] + " or " + pkexecPaths[1] + ")."};
  if (!pkexec.path)
    return Failure{"Administrator rights are needed, and pkexec isn't run to ask for them: " + pkexec.refusal->why + "."};
  return std::nullopt;
}

namespace {

// Administrator work runs as an argument vector: directly when already root, else through pkexec,
// which asks for the password. A shell line is never built, so no file name can become a command,
// and what runs with the administrator's rights is a program of the system's, named by its full
// path (pkexec would look a bare name up on the caller's PATH).
Outcome runAsAdministrator(const std::vector<std::string>& argv, const std::vector<std::string>& removes) {
  if (argv.empty()) return Outcome::leftBehind(Why::refused, "Nothing to run as administrator.");
  const auto program = platform::systemProgram({argv.front()});
  if (!program.path) {
    const std::string why = program.refusal ? program.refusal->why : "there is no such program";
    return Outcome::leftBehind(Why::refused, "Refused to run " + argv.front() + " as administrator: " + why + ".");
  }
  std::vector<std::string> arguments(argv.begin() + 1, argv.end());
  Shell::Result result;
  if (platform::effectiveUser() == 0 && !removes.empty() && platform::Landlock::abi() > 0) {
    // Already root: the command removes only what lies beneath its items, whatever takes their
    // names or appears inside them while it runs, and Orvane removes the items' own entries.
    result = Shell::runConfined(*program.path, arguments, commandTimeout, {.items = removes});
  } else if (platform::effectiveUser() == 0) {
    // Without Landlock it runs as it would through pkexec (below), as does a command that removes
    // no files (tmutil's snapshots, on a Mac): refusing here would only take the Trash's delete
    // from root where any user gets it unconfined, and the system's rm it runs neither follows
    // links nor leaves its file system.
    result = Shell::run(*program.path, arguments, commandTimeout);
  } else {
    // Through pkexec the command can't be confined: an unprivileged process lays Landlock rules
    // only under no_new_privs, which keeps set-user-ID pkexec from gaining the administrator's
    // rights at all; and what asks for the password is polkit's agent, not a child of Orvane's.
    if (auto unavailable = OrvAction::administratorUnavailable()) return Outcome::leftBehind(Why::unavailable, unavailable->why);
    const auto pkexec = platform::systemProgram(pkexecPaths);
    arguments.insert(arguments.begin(), *program.path);
    result = Shell::run(*pkexec.path, arguments, commandTimeout);
    // pkexec says 126 when the user dismissed the dialog and 127 when not authorised.
    if (result.code == 126 || result.code == 127) return Outcome::leftBehind(Why::cancelled, "Cancelled");
  }
  if (result.code == 0) return Outcome::unmeasured();
  auto text = Shell::failureText(result);
  return text.empty() ? Outcome::leftBehind(Why::cancelled, "Cancelled") : Outcome::leftBehind(Why::toolFailed, text);
}

std::optional<Failure> runEach(const std::vector<std::vector<std::string>>& commands,
                               const std::vector<platform::ListedPath>& named) {
  Shell::Result last;
  std::string lastTool;
  bool ranAny = false;
  for (const auto& argv : commands) {
    if (argv.empty()) continue;
    last = Shell::run(argv.front(), {argv.begin() + 1, argv.end()}, commandTimeout, {}, named);
    lastTool = platform::lastComponent(argv.front());
    ranAny = true;
  }
  if (!ranAny || last.code == 0) return std::nullopt;
  auto text = Shell::failureText(last);
  return Failure{text.empty() ? lastTool + " failed" : text};
}

// A tool may say it succeeded and still leave the files (`ollama rm` acts on another server when
// OLLAMA_HOST points elsewhere): what it was expected to remove is looked at afterwards, whatever
// is still there is deleted through the guard, and only what left the disk counts. When none of
// it is there any more (another cleaner came first) the tool isn't run at all: it would only fail
// on what it can't find, or act on something the user never saw listed.
Outcome checkingFrees(const std::vector<std::string>& paths, const std::vector<platform::ListedPath>& named,
                      const std::function<Outcome()>& body) {
  std::vector<std::optional<ByteCount>> before;
  for (const auto& path : paths)
    before.push_back(platform::lexists(path) ? std::optional(DiskScanner::usage(path).freeable) : std::nullopt);
  bool acted = std::any_of(before.begin(), before.end(), [](const auto& b) { return b.has_value(); });
  if (!acted) return Outcome::alreadyGone();
  Outcome ran = body();
  ByteCount gone = 0;
  std::vector<std::string> left;
  Identities leftListed;  // what each was listed as: only that goes
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!before[i]) continue;
    if (!platform::lexists(paths[i])) {
      gone += *before[i];
      continue;
    }
    left.push_back(paths[i]);
    const auto listed = std::find_if(named.begin(), named.end(), [&](const auto& entry) { return entry.path == paths[i]; });
    leftListed.push_back(listed != named.end() ? listed->identity : std::nullopt);
  }
  if (ran.state == State::left) {
    ran.bytes = gone;
    ran.partial = gone > 0;
    return ran;
  }
  Outcome rest = removeEach(left, leftListed);
  if (rest.state != State::left) return Outcome::finished(rest.bytes + gone);
  rest.bytes += gone;
  rest.partial = gone > 0 || rest.partial;
  return rest;
}

// A tool that works in place (git gc packing loose objects, git lfs prune) frees what its folders
// lost while it ran, never the estimate its item was listed with: git gc can pack 21 loose objects
// and win back 86 KB where the list guessed 210 MB. Nothing of them there any more: another cleaner
// came first, and the tool isn't run. A folder that grew frees nothing.
Outcome measuringShrink(const std::vector<std::string>& folders, const std::function<std::optional<Failure>()>& body) {
  const auto measure = [&folders] {
    ByteCount sum = 0;
    for (const auto& folder : folders)
      if (platform::lexists(folder)) sum += DiskScanner::usage(folder).freeable;
    return sum;
  };
  if (std::none_of(folders.begin(), folders.end(), [](const auto& folder) { return platform::lexists(folder); }))
    return Outcome::alreadyGone();
  const ByteCount before = measure();
  auto failure = body();
  const ByteCount freed = std::max<ByteCount>(0, before - measure());
  if (failure) return Outcome::leftBehind(Why::toolFailed, failure->why, freed > 0, freed);
  return Outcome::finished(freed);
}

}  // namespace

std::optional<Failure> OrvAction::perform() const {
  return execute().failed();
}

// The lowest gate of every item's action: in demonstration mode only an action that can touch
// nothing (the samples' own) runs, so no later caller can delete through a real item.
Outcome OrvAction::execute() const {
  if (touchesNothing()) return act();
  return Road::guarded([this] { return act(); });
}

Outcome OrvAction::act() const {
  switch (kind) {
    case Kind::removePaths: return removeEach(paths, listed, called);
    case Kind::trash: return trashEach(paths, listed);
    case Kind::admin: return runAsAdministrator(adminArgv, adminRemoves);
    case Kind::custom:
      if (counted) return counted();
      if (!frees.empty()) return checkingFrees(frees, named, [this] { return toldBy(callback ? callback() : std::nullopt); });
      if (!shrinks.empty()) return measuringShrink(shrinks, [this] { return callback ? callback() : std::nullopt; });
      return toldBy(callback ? callback() : std::nullopt);
    case Kind::commands:
      if (!frees.empty()) return checkingFrees(frees, named, [this] { return toldBy(runEach(commands, named)); });
      if (!shrinks.empty()) return measuringShrink(shrinks, [this] { return runEach(commands, named); });
      return toldBy(runEach(commands, named));
  }
  return Outcome::unmeasured();
}

}  // namespace orvane
