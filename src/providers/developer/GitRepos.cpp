#include "providers/developer/GitRepos.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>

#include "core/GitSafety.h"
#include "core/GitUserConfig.h"
#include "core/Parallel.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "providers/developer/GitRepos.Expiry.h"
#include "providers/developer/ProviderKit.h"
#include "providers/developer/Projects.h"
#include "platform/Text.h"

namespace orvane::GitRepos {

namespace {

// count-objects only looks at the object folder; the checks before it made sure nothing there waits.
constexpr double countTimeout = 20;
// git gc of a large repository takes its time; this is the time any tool's command gets.
constexpr double compactTimeout = 300;
constexpr std::int64_t looseThreshold = 50'000'000;
constexpr std::int64_t preselectThreshold = 200'000'000;
constexpr std::int64_t lfsThreshold = 100'000'000;
constexpr std::int64_t largeGitThreshold = 1'000'000'000;

std::optional<std::int64_t> readInteger(const std::string& raw) {
  auto start = raw.find_first_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  std::string text = raw.substr(start, raw.find_last_not_of(" \t") - start + 1);
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+' && text.size() > 1 && text[1] != '-') ++first;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

// A figure too large for bytes saturates rather than wrapping around.
std::int64_t bytesFromKiB(std::int64_t kib) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  if (kib > most / 1024) return most;
  if (kib < -(most / 1024)) return -most;
  return kib * 1024;
}

struct Findings {
  Stats stats;
  ByteCount lfs = 0;
  ByteCount gitSize = 0;
  bool locked = false;
};

std::string detailPieces(const Findings& f, const PruneExpiry& expiry) {
  const Stats& s = f.stats;
  std::vector<std::string> pieces = {
      counted(s.looseCount, "loose object", "loose objects") + " (" + byteFormatter(s.looseSize) + ")",
      "packs " + byteFormatter(s.packSize)};
  if (s.prunePackable > 0) pieces.push_back(std::to_string(s.prunePackable) + " already packed");
  if (s.garbageCount > 0)
    pieces.push_back(counted(s.garbageCount, "garbage file", "garbage files") + " (" + byteFormatter(s.garbageSize) + ")");
  if (f.lfs > 0) pieces.push_back("LFS " + byteFormatter(f.lfs));
  // The estimate counts the loose objects git gc packs or prunes, which mostly frees them: not the
  // unreachable ones that the user's setting keeps as they are.
  if (!expiry.keeps()) pieces.push_back("savings are an estimate");
  else if (expiry.kept) pieces.push_back("savings are an estimate, less " + byteFormatter(*expiry.kept) + " of unreachable objects kept");
  else pieces.push_back("savings count no loose object, as Orvane couldn't tell which your settings keep");
  return joined(pieces, " · ");
}

std::vector<Badge> badges(const Findings& f, const PruneExpiry& expiry) {
  std::vector<Badge> result;
  if (f.stats.looseSize >= looseThreshold)
    result.push_back({byteFormatter(f.stats.looseSize) + " loose", Badge::Tone::warn});
  if (f.stats.garbageCount > 0) result.push_back({"garbage", Badge::Tone::warn});
  if (f.lfs >= lfsThreshold) result.push_back({"LFS " + byteFormatter(f.lfs), Badge::Tone::info});
  if (f.gitSize >= largeGitThreshold) result.push_back({"large .git", Badge::Tone::info});
  if (f.locked) result.push_back({"git is running", Badge::Tone::danger});
  if (expiry.keeps()) result.push_back({"keeps unreachable objects", Badge::Tone::info});
  return result;
}

// git gc and git lfs prune pack and prune in place: what they free is what the shared git folder
// (or, with `part`, its lfs folder) lost while git ran, as Orvane's walks of the repository just
// before git started and once it was done measured it, never the estimate the item was listed
// with: git gc can pack 21 loose objects and win back 86 KB where the list guessed 210 MB.
// Nothing of `folder` there any more: another cleaner came first, and git isn't run. A folder that
// grew frees nothing.
// `again`, where given, makes the command anew when it runs, from the settings of that moment, so
// that a setting the user made after the list did is not overridden by what the list showed.
OrvAction compacting(std::vector<std::string> command, const std::string& folder, const std::string& part,
                     const std::vector<platform::ListedPath>& named,
                     std::function<std::vector<std::string>()> again = nullptr) {
  OrvAction action = OrvAction::counting([command, folder, part, named, again]() -> Road::Outcome {
    if (!platform::lexists(folder)) return Road::Outcome::alreadyGone();
    const auto run = again ? again() : command;
    const auto ran = Shell::run(run.front(), {run.begin() + 1, run.end()}, compactTimeout, {}, named);
    ByteCount freed = 0;
    if (ran.repository && ran.afterwards)
      freed = std::max<ByteCount>(0, ran.repository->usage(part).freeable - ran.afterwards->usage(part).freeable);
    if (ran.code == 0) return Road::Outcome::finished(freed);
    const std::string text = Shell::failureText(ran);
    return Road::Outcome::leftBehind(Road::Outcome::Why::toolFailed, text.empty() ? "git failed" : text, freed > 0, freed);
  });
  action.commands = {std::move(command)};  // what the closure runs, for plans to show
  action.shrinks = {folder};               // what it changes, for the screens that list it
  action.named = named;
  return action;
}

// Why git gc won't run on the repository, said on its row (a short badge, the whole reason in its
// note) as well as in its warning: a repository that isn't pre-selected for that reason says so
// where it is listed.
struct NotRun {
  std::string badge;
  std::string reason;
};

std::optional<NotRun> notRun(const std::string& git, const std::vector<std::string>& gc,
                             const GitSafety::Repository& repository, const PruneExpiry& expiry) {
  // What git would write that isn't the repository's own says more than the guard's refusal.
  if (const auto& why = repository.storeRefusal())
    return NotRun{repository.borrowsObjects() ? "borrows objects" : "git not run", why->why};
  if (GitSafety::removalRefusal({gc.begin() + 1, gc.end()}, repository))
    return NotRun{"outside Orvane's folders", "outside the folders Orvane may delete from"};
  if (const auto& undecided = GitUserConfig::filtered(git)->undecided)
    return NotRun{"your git settings", undecided->said(platform::tildeForm(undecided->file, ProviderKit::home()))};
  // Confined, git gc runs the git that `git` runs, which must be known.
  if (const auto program = Shell::gitProgram(git); program.failure) return NotRun{"git not run", program.failure->why};
  if (expiry.said == PruneExpiry::Said::refused) return NotRun{"your git settings", expiry.refusal};
  return std::nullopt;
}

OrvItem makeItem(const std::string& repo, const std::string& git, bool hasLFS, const Findings& f,
                 const GitSafety::Repository& repository, const std::vector<platform::ListedPath>& named) {
  PruneExpiry expiry = PruneExpiry::asked(git, repo, named);
  const std::vector<std::string> gc = gcCommand(git, repo, expiry);
  const auto refused = notRun(git, gc, repository, expiry);
  // What git gc would keep is asked of git only where git gc may run.
  if (!refused) expiry.measure(git, repo, named);
  const auto unconfined = GitSafety::confinementMissing();
  OrvItem item;
  item.id = repo;
  item.name = platform::lastComponent(repo);
  item.detail = platform::tildeForm(repo, ProviderKit::home()) + " · " + detailPieces(f, expiry);
  if (refused) item.note = "git gc isn't run: " + refused->reason;
  else if (expiry.said != PruneExpiry::Said::nothing) item.detail += " · " + pruneWords(expiry);
  item.size = f.gitSize;
  // What git gc frees, not what the user's setting keeps of it; and pre-selected for that.
  const ByteCount looseFreed = expiry.freedOf(f.stats.looseSize);
  item.freeable = looseFreed + f.stats.garbageSize;
  item.badges = badges(f, expiry);
  if (refused) item.badges.push_back({refused->badge, Badge::Tone::danger});
  item.selected = looseFreed >= preselectThreshold && !f.locked && !refused && !unconfined;
  item.action = compacting(gc, repo + "/.git", "", named,
                           [git, repo, named] { return gcCommand(git, repo, PruneExpiry::asked(git, repo, named)); });
  // No restore hint: the history keeps the detail (the repository and what it held) as its restore text.
  if (hasLFS && platform::isDirectory(repo + "/.git/lfs"))
    item.extra.push_back(
        {"Prune Git LFS cache", compacting({git, "-C", repo, "lfs", "prune"}, repo + "/.git/lfs", "lfs", named)});
  item.revealPath = repo;
  item.warning = refused      ? item.name + ": " + refused->reason
                 : unconfined ? item.name + ": " + unconfined->why
                 : f.locked   ? item.name + ": another git process seems to be running (index.lock exists)"
                              : item.name + ": " + pruneWords(expiry);
  return item;
}

// A repository whose settings keep git from running: listed so the user learns why it wasn't
// inspected, never pre-selected, and its action only refuses.
OrvItem refusedItem(const std::string& repo, const GitSafety::Refusal& refusal, const GitSafety::Repository& repository) {
  const std::string home = ProviderKit::home();
  OrvItem item;
  item.id = repo;
  item.name = platform::lastComponent(repo);
  item.detail = platform::tildeForm(repo, home) + " · git wasn't run on it; see " +
                platform::tildeForm(refusal.file, home);
  item.size = repository.usage().size;
  item.badges = {{"not checked", Badge::Tone::danger}};
  item.selected = false;
  item.action = OrvAction::custom([reason = refusal.reason] { return std::optional(Failure{reason}); });
  item.revealPath = repo;
  item.warning = item.name + ": " + refusal.reason;
  return item;
}

// Where the kernel can't hold git to a repository, git gc and git lfs prune don't run at all: a
// process that can write into a listed repository wins the race against the checks (a worktree
// record turned into a link to the user's documents, the pack folder swapped for the user's own).
std::optional<std::string> unconfinedNote() {
  auto missing = GitSafety::confinementMissing();
  if (!missing) return std::nullopt;
  return "Orvane runs no git gc or git lfs prune here: " + missing->why + ".";
}

}  // namespace

Stats parse(const std::string& report) {
  std::map<std::string, std::int64_t> values;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(start, end - start);
    start = end + 1;
    auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == line.size()) continue;
    std::string key = line.substr(0, colon);
    if (auto value = readInteger(line.substr(colon + 1))) values[key] = *value;
    else values.erase(key);
  }
  auto get = [&](const char* key) -> std::int64_t { return values.count(key) ? values[key] : 0; };
  auto kib = [&](const char* key) { return bytesFromKiB(get(key)); };
  return {.looseSize = kib("size"),
          .looseCount = get("count"),
          .packSize = kib("size-pack"),
          .prunePackable = get("prune-packable"),
          .garbageSize = kib("size-garbage"),
          .garbageCount = get("garbage")};
}

std::optional<OrvItem> inspect(const std::string& repo, const std::string& git, bool hasLFS) {
  // Taken before git is asked: what git gc runs on is what the report is of.
  const std::vector<platform::ListedPath> named = {platform::ListedPath::now(repo)};
  auto report = Shell::run(git, {"-C", repo, "count-objects", "-v"}, countTimeout, {}, named);
  // The repository as the checks before git found it, in one walk: whether git may run there,
  // whether it may rewrite it, and what its git folder takes.
  if (!report.repository) return std::nullopt;
  const GitSafety::Repository& repository = *report.repository;
  if (const auto& refusal = repository.settingsRefusal()) return refusedItem(repo, *refusal, repository);
  if (report.code != 0) return std::nullopt;
  Findings f;
  f.stats = parse(report.out);
  if (platform::isDirectory(repo + "/.git/lfs")) f.lfs = repository.usage("lfs").size;
  bool needed = f.stats.looseSize >= looseThreshold || f.stats.garbageSize > 0 ||
                f.stats.garbageCount > 0 || f.lfs >= lfsThreshold;
  f.gitSize = repository.usage().size;
  if (!needed && f.gitSize < largeGitThreshold) return std::nullopt;
  f.locked = platform::exists(repo + "/.git/index.lock");
  return makeItem(repo, git, hasLFS, f, repository, named);
}

ProviderResult load() {
  auto git = Shell::which("git");
  if (!git) return {{}, ProviderKit::gitMissing("inspect repositories")};
  bool hasLFS = Shell::which("git-lfs").has_value();
  std::vector<std::string> repos;
  for (const auto& project : Projects::discoverOnce(OrvSettings::roots()))
    if (platform::isDirectory(project + "/.git")) repos.push_back(project);

  std::vector<std::optional<OrvItem>> slots(repos.size());
  parallelFor(repos.size(), [&](std::size_t i) { slots[i] = inspect(repos[i], *git, hasLFS); });
  std::vector<OrvItem> items;
  for (auto& slot : slots)
    if (slot) items.push_back(std::move(*slot));
  if (repos.empty()) return {{}, "No git repositories found in your project folders."};
  if (items.empty())
    return {{}, repos.size() == 1 ? "Your 1 repository doesn't need a cleanup."
                                  : "None of your " + std::to_string(repos.size()) + " repositories need a cleanup."};
  auto group = makeGroup("git-bloat", "Bloated Git Repositories",
                         "Loose objects and leftovers that git gc packs or removes.", "arrow.triangle.branch",
                         std::vector<Badge>{}, ProviderKit::bySavings(std::move(items)), std::nullopt,
                         std::nullopt);
  return {{group}, unconfinedNote()};
}

}  // namespace orvane::GitRepos
