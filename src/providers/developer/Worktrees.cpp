#include "providers/developer/Worktrees.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "core/DiskScanner.h"
#include "core/GitSafety.h"
#include "core/GitUserConfig.h"
#include "core/CleanupList.h"
#include "core/Parallel.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "core/Wording.h"
#include "platform/Installed.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "providers/developer/ProviderKit.h"
#include "providers/developer/Projects.h"
#include "providers/developer/Worktrees.Findings.h"
#include "platform/Text.h"

namespace orvane::Worktrees {

namespace {

struct Candidate {
  std::string repo;
  Entry entry;
  bool hasRemote = false;
  // The repository as the checks before git listed its worktrees found it; when its settingsRefusal
  // keeps git from running there, nothing was asked of git.
  std::shared_ptr<const GitSafety::Repository> repository;
};

std::vector<std::string> lines(const std::string& text) { return splitNonEmpty(text, '\n'); }

constexpr const char* outsideGuard = "outside the folders Orvane may delete from";
constexpr const char* diskAway = "its folder can't be found; is its disk connected?";

// Why an item's git command that removes or rewrites may not run: what git would write that isn't
// the repository's own, else the removal guard.
std::optional<Failure> rewriteRefusal(const Candidate& candidate, const std::vector<std::string>& command) {
  if (const auto& why = candidate.repository->storeRefusal()) return why;
  if (GitSafety::removalRefusal({command.begin() + 1, command.end()}, *candidate.repository)) return Failure{outsideGuard};
  if (const auto& undecided = GitUserConfig::filtered(command.front())->undecided)
    return Failure{undecided->said(platform::tildeForm(undecided->file, ProviderKit::home()))};
  if (const auto program = Shell::gitProgram(command.front()); program.failure) return program.failure;
  return GitSafety::confinementMissing();
}

// The row's note where git won't remove the worktree for a reason of its own, whatever it holds.
std::optional<std::string> notRunNote(const std::optional<Failure>& refused) {
  if (!refused) return std::nullopt;
  return "git worktree remove isn't run: " + refused->why;
}

// How a removed worktree comes back: its branch and commits stay in the repository, and git
// worktree add checks them out again where it was. A command the user runs, each word quoted.
std::optional<std::string> restoreHint(const Candidate& candidate) {
  const Entry& entry = candidate.entry;
  const auto command = [&](std::vector<std::string> words) {
    std::string text = "git -C " + shellWord(candidate.repo) + " worktree add";
    for (const auto& word : words) text += " " + shellWord(word);
    return text;
  };
  if (entry.branch && *entry.branch != "detached HEAD")
    return "The branch " + *entry.branch + " and its commits stay in " + candidate.repo +
           "; to check it out there again: " + command({entry.path, *entry.branch});
  if (entry.head)
    return "Its commit " + entry.head->substr(0, 12) + " stays in " + candidate.repo +
           " while a branch or tag holds it; to check it out there again: " + command({"--detach", entry.path, *entry.head});
  return std::nullopt;
}

// git worktree remove deletes the checkout's files, then its record whatever became of them: a
// file it couldn't delete leaves a folder that git no longer lists as a worktree, and that no
// screen would list again. The item then says where it is and reads as partly removed (the
// history keeps it, by its path), with what left the disk.
OrvAction removal(const std::vector<std::string>& remove, const std::string& path,
                  const std::vector<platform::ListedPath>& named) {
  OrvAction action = OrvAction::counting([remove, path, named]() -> Road::Outcome {
    using State = Road::Outcome::State;
    if (!platform::lexists(path)) return Road::Outcome::alreadyGone();  // removed since it was listed
    const auto record = GitSafety::Repository::Location::of(path).gitFolder;
    const ByteCount before = DiskScanner::usage(path).freeable;
    OrvAction run = OrvAction::run({remove});
    run.named = named;
    const Road::Outcome ran = run.act();
    if (!platform::lexists(path))
      return ran.state == State::left ? Road::Outcome::leftBehind(ran.why, ran.failure, true, before)
                                      : Road::Outcome::finished(before);
    if (ran.state != State::left)
      return Road::Outcome::leftBehind(Road::Outcome::Why::toolFailed, "git worktree remove left " + homeForm(path));
    if (!record || platform::lexists(*record)) return ran;
    const ByteCount freed = std::max<ByteCount>(0, before - DiskScanner::usage(path).freeable);
    return Road::Outcome::leftBehind(Road::Outcome::Why::toolFailed,
                                     "git removed its record of the worktree but couldn't delete all of it: what is "
                                     "left is still in " + homeForm(path) + ", which git no longer lists as a "
                                     "worktree\n" + ran.failure,
                                     true, freed);
  });
  action.commands = {remove};  // what the closure runs, for plans to show
  action.named = named;
  action.frees = {path};
  return action;
}

// A worktree of a repository whose settings or files keep git from running, or whose own files
// keep git from reading it: it says why, is never pre-selected, and its action only refuses,
// since nothing is known of what it holds.
OrvItem refusedItem(const Candidate& candidate, const GitSafety::Refusal& refusal) {
  const std::string& path = candidate.entry.path;
  OrvItem item;
  item.id = path;
  item.name = platform::lastComponent(path);
  item.detail = "Git wasn't run on this repository; see " + platform::tildeForm(refusal.file, ProviderKit::home()) +
                " · " + path;
  if (platform::isDirectory(path)) {
    auto usage = DiskScanner::usage(path);
    item.size = usage.size;
    item.freeable = usage.freeable;
    item.revealPath = path;
  }
  item.badges = {{"not checked", Badge::Tone::danger}};
  item.selected = false;
  item.action = OrvAction::custom([reason = refusal.reason] { return std::optional(Failure{reason}); });
  item.warning = item.name + ": " + refusal.reason;
  return item;
}

// A missing folder is one deleted by hand only when nothing says that its disk is away: the folder
// it was in is still there; no mount point that fstab or a systemd unit names, at the folder or
// above it, is without its file system now (the empty folder of a disk mounted at ~/ssd or /data
// stays when the disk is unplugged, wherever it is mounted); and below /media, /run/media or /mnt,
// where disks come and go without being named anywhere, a disk is mounted. Otherwise the record
// git keeps of it (with the index and its staged changes) may still be needed.
bool deletedByHand(const std::string& path, const platform::MountLayout& disks) {
  if (!platform::isDirectory(platform::parentPath(path))) return false;
  if (disks.unmountedAt(path)) return false;
  const bool onRemovableMedia = std::any_of(OrvSafety::mountPrefixes().begin(), OrvSafety::mountPrefixes().end(),
                                            [&](const std::string& prefix) { return platform::isInside(path, prefix); });
  return !onRemovableMedia || OrvSafety::mountedDiskBase(path, disks.mounted).has_value();
}

// A worktree whose folder is gone. Its removal drops git's record of that worktree alone (git
// worktree remove takes a worktree whose folder is gone); git worktree prune would drop the
// records of every missing worktree of the repository, those on a disk that is only away too.
OrvItem vanishedItem(const Candidate& candidate, const std::string& gitPath, const platform::MountLayout& disks) {
  const std::string& path = candidate.entry.path;
  const std::vector<platform::ListedPath> named = {platform::ListedPath::now(candidate.repo), platform::ListedPath::now(path)};
  const bool byHand = deletedByHand(path, disks);
  OrvItem item;
  item.id = path;
  item.name = platform::lastComponent(path);
  item.detail = byHand ? "Folder is gone; git still tracks it" : "Folder can't be found; is its disk connected?";
  item.size = 0;
  item.freeable = 0;
  item.badges = {{"missing", Badge::Tone::danger}};
  const std::vector<std::string> remove = {gitPath, "-C", candidate.repo, "worktree", "remove", path};
  const std::optional<Failure> refused = rewriteRefusal(candidate, remove);
  const std::optional<Failure> why = !byHand                ? Failure{diskAway}
                                    : candidate.entry.locked ? Failure{"is locked"}
                                                             : refused;
  item.selected = !why;
  if (why) item.warning = item.name + ": " + why->why;
  item.note = notRunNote(refused);
  // A folder that came back since the list was made (its disk plugged in) is a worktree again,
  // whose files git would delete with the record: it is listed anew before anything is removed.
  item.action = OrvAction::custom([remove, path, named, name = item.name]() -> std::optional<Failure> {
    const auto now = platform::HeldItem::reach(path);
    if (!now.held()) return Failure{name + " was left alone: " + homeSentence(now.parent.failure())};
    if (now.now) return Failure{name + " is there again; list the worktrees again before removing it"};
    OrvAction run = OrvAction::run({remove});
    run.named = named;
    return run.perform();
  });
  item.action.commands = {remove};  // what the closure runs, for plans to show
  item.action.named = named;
  item.restoreHint = restoreHint(candidate);
  return item;
}

// An entry git lists as a worktree of the repository that isn't one: a record of the repository
// names a folder whose .git doesn't lead back (a repository planted beside the user's can name the
// user's own checkout). Never removed through this repository.
OrvItem foreignItem(const Candidate& candidate, const std::string& why) {
  const std::string& path = candidate.entry.path;
  OrvItem item;
  item.id = path;
  item.name = platform::lastComponent(path);
  item.detail = "Not a worktree of this repository · " + path;
  item.size = 0;
  item.freeable = 0;
  item.badges = {{"not a worktree", Badge::Tone::danger}};
  item.selected = false;
  const std::string reason = "not a worktree of this repository: " + why;
  item.action = OrvAction::custom([reason] { return std::optional(Failure{reason}); });
  item.warning = item.name + ": " + reason;
  item.revealPath = path;
  return item;
}

std::vector<Badge> badgesFor(const Candidate& candidate, const Findings& found) {
  const Entry& entry = candidate.entry;
  std::vector<Badge> badges;
  if (entry.branch) badges.push_back({*entry.branch, Badge::Tone::info});
  if (found.changes.value_or(0) != 0)
    badges.push_back({std::to_string(*found.changes) + " uncommitted", Badge::Tone::warn});
  if (found.unpushed.value_or(0) > 0)
    badges.push_back({std::to_string(*found.unpushed) + " unpushed", Badge::Tone::warn});
  if (!candidate.hasRemote) badges.push_back({"no remote", Badge::Tone::warn});
  if (entry.locked) badges.push_back({"locked", Badge::Tone::danger});
  if (found.clean() && candidate.hasRemote) badges.push_back({"safe to remove", Badge::Tone::ok});
  return badges;
}

std::vector<std::string> reasonsFor(const Candidate& candidate, const Findings& found,
                                    const std::optional<Failure>& rewriteRefused) {
  std::vector<std::string> reasons;
  if (rewriteRefused) reasons.push_back(rewriteRefused->why);
  if (!found.changes) reasons.push_back("uncommitted changes couldn't be checked");
  else if (*found.changes != 0) reasons.push_back("uncommitted changes");
  if (found.ignored.value_or(0) != 0) reasons.push_back("ignored files");
  if (!found.unpushed) reasons.push_back("unpushed commits couldn't be checked");
  else if (*found.unpushed > 0 || !candidate.hasRemote) reasons.push_back("commits not on any remote");
  if (!found.submodules) reasons.push_back("submodules couldn't be checked");
  else if (found.submodules->changes) reasons.push_back("submodule changes");
  if (found.submodules && found.submodules->unpushed) reasons.push_back("submodule commits not on any remote");
  if (candidate.entry.locked) reasons.push_back("is locked");
  return reasons;
}

OrvItem item(const Candidate& candidate, const std::string& gitPath, const platform::MountLayout& disks) {
  const Entry& entry = candidate.entry;
  if (const auto& refusal = candidate.repository->settingsRefusal()) return refusedItem(candidate, *refusal);
  if (entry.prunable || !platform::exists(entry.path)) return vanishedItem(candidate, gitPath, disks);
  if (auto why = candidate.repository->linkedWorktreeRefusal(entry.path)) return foreignItem(candidate, why->why);
  if (auto refusal = GitSafety::workTreeRefusal(entry.path, {.refuseMounts = true})) return refusedItem(candidate, *refusal);
  std::vector<std::string> remove = {gitPath, "-C", candidate.repo, "worktree", "remove", "--force"};
  if (entry.locked) remove.push_back("--force");
  remove.push_back(entry.path);
  // Taken before git is asked about the worktree: what is removed is what these answers are of.
  const std::vector<platform::ListedPath> named = {platform::ListedPath::now(candidate.repo),
                                                   platform::ListedPath::now(entry.path)};
  Findings found = inspect(gitPath, entry.path, candidate.hasRemote, named);
  auto usage = DiskScanner::usage(entry.path);
  const auto refused = rewriteRefusal(candidate, remove);
  auto reasons = reasonsFor(candidate, found, refused);

  // A worktree another road removed since the list was made is reported gone, not handed to git.
  OrvItem item = OrvItem::measured(entry.path, platform::lastComponent(entry.path),
                                   {.usage = usage, .action = removal(remove, entry.path, named)});
  if (found.lastCommit) item.setDatedDetail({"Last commit ", *found.lastCommit, " · " + entry.path});
  else item.detail = "No commits · " + entry.path;
  item.badges = badgesFor(candidate, found);
  // The row says why git won't remove it, as the git screen's does.
  if (GitUserConfig::filtered(gitPath)->undecided) item.badges.push_back({"your git settings", Badge::Tone::danger});
  item.note = notRunNote(refused);
  item.selected = reasons.empty();
  item.restoreHint = restoreHint(candidate);
  if (!reasons.empty()) item.warning = item.name + ": " + joined(reasons, ", ");
  return item;
}

std::vector<Candidate> candidates(const std::vector<std::string>& repos, const std::string& gitPath) {
  std::vector<Candidate> result;
  std::mutex lock;
  parallelFor(repos.size(), [&](std::size_t i) {
    const std::string& repo = repos[i];
    const auto listed = runGit(gitPath, repo, {"worktree", "list", "--porcelain"});
    if (!listed.repository) return;
    if (listed.repository->settingsRefusal()) {
      // Git may not be asked which worktrees there are; the repository's own records say.
      auto paths = listed.repository->linkedCheckouts();
      std::lock_guard<std::mutex> guard(lock);
      for (auto& path : paths) result.push_back({repo, {.path = std::move(path)}, false, listed.repository});
      return;
    }
    auto entries = parse(listed.out);
    if (entries.size() < 2) return;
    bool hasRemote = !trim(runGit(gitPath, repo, {"remote"}).out, " \t\r\n").empty();
    std::lock_guard<std::mutex> guard(lock);
    for (std::size_t e = 1; e < entries.size(); ++e) result.push_back({repo, entries[e], hasRemote, listed.repository});
  });
  return result;
}

Installed<std::optional<platform::MountSources>>& chosenSources() {
  static Installed<std::optional<platform::MountSources>> sources;
  return sources;
}

platform::MountSources mountSources() { return chosenSources().get().value_or(platform::MountSources{}); }

GroupPtr repoGroup(const std::string& repo, std::vector<OrvItem> items, const std::string& home) {
  std::size_t count = items.size();
  std::string subtitle = platform::displayPath(repo, home) + " · " + std::to_string(count) +
                         (count == 1 ? " worktree" : " worktrees");
  return makeGroup(repo, platform::lastComponent(repo), subtitle, "arrow.triangle.branch",
                   std::vector<Badge>{}, ProviderKit::bySavings(std::move(items)), std::nullopt,
                   std::nullopt);
}

}  // namespace

std::vector<Entry> parse(const std::string& porcelain) {
  std::vector<Entry> entries;
  std::size_t start = 0;
  while (start <= porcelain.size()) {
    std::size_t end = porcelain.find("\n\n", start);
    if (end == std::string::npos) end = porcelain.size();
    Entry entry;
    for (const auto& line : lines(porcelain.substr(start, end - start))) {
      if (line.rfind("worktree ", 0) == 0) entry.path = line.substr(9);
      else if (line.rfind("branch ", 0) == 0) {
        std::string branch = line.substr(7);
        for (auto at = branch.find("refs/heads/"); at != std::string::npos; at = branch.find("refs/heads/"))
          branch.erase(at, 11);
        entry.branch = branch;
      } else if (line.rfind("HEAD ", 0) == 0) entry.head = line.substr(5);
      else if (line == "detached") entry.branch = "detached HEAD";
      else if (line.rfind("locked", 0) == 0) entry.locked = true;
      else if (line.rfind("prunable", 0) == 0) entry.prunable = true;
    }
    if (!entry.path.empty()) entries.push_back(std::move(entry));
    start = end + 2;
  }
  return entries;
}

OrvAction removalWhileClean(const std::string& git, const std::string& repository, const std::string& path,
                            const std::vector<platform::ListedPath>& named) {
  return OrvAction::counting([git, repository, path, named]() -> Road::Outcome {
    if (!platform::lexists(path)) return Road::Outcome::alreadyGone();  // removed since it was listed
    auto remotes = runGit(git, repository, {"remote"}, named);
    const bool hasRemote = remotes.code == 0 && !trim(remotes.out, " \t\r\n").empty();
    if (!hasRemote || !inspect(git, path, true, named).clean())
      return Road::Outcome::leftBehind(Road::Outcome::Why::changed,
                                       platform::lastComponent(path) +
                                        " changed since it was listed, or git couldn't read its status; it was left in place");
    // Within the counting action's own gate.
    return removal({git, "-C", repository, "worktree", "remove", path}, path, named).act();
  });
}

void setMountSources(std::optional<platform::MountSources> sources) { chosenSources().set(std::move(sources)); }

ProviderResult load() {
  auto gitPath = Shell::which("git");
  if (!gitPath) return {{}, ProviderKit::gitMissing("manage worktrees")};
  std::vector<std::string> repos;
  for (const auto& project : Projects::discoverOnce(OrvSettings::roots()))
    if (platform::isDirectory(project + "/.git/worktrees")) repos.push_back(project);

  auto found = candidates(repos, *gitPath);
  const auto disks = platform::MountLayout::read(mountSources());
  std::vector<OrvItem> items(found.size());
  parallelFor(found.size(), [&](std::size_t i) { items[i] = item(found[i], *gitPath, disks); });

  std::string home = ProviderKit::home();
  std::map<std::string, std::vector<OrvItem>> byRepo;
  for (std::size_t i = 0; i < found.size(); ++i) byRepo[found[i].repo].push_back(std::move(items[i]));
  std::vector<GroupPtr> groups;
  for (auto& [repo, repoItems] : byRepo) groups.push_back(repoGroup(repo, std::move(repoItems), home));

  ProviderResult result;
  result.groups = ProviderKit::byTotal(std::move(groups));
  if (result.groups.empty()) result.note = "No extra git worktrees found in your project folders.";
  // Where the kernel can't hold git to the worktree it removes, no worktree is removed at all:
  // a process that can write into it wins the race against the checks.
  else if (auto missing = GitSafety::confinementMissing())
    result.note = "Orvane removes no worktree here: " + missing->why + ".";
  return result;
}

}  // namespace orvane::Worktrees
