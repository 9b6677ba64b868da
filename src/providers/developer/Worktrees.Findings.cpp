#include "providers/developer/Worktrees.Findings.h"

#include <charconv>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::Worktrees {

namespace {

// Every query is read-only and, on a repository whose files settingsRefusal and workTreeRefusal
// passed, quick; one that takes this long is stuck on something they don't know of, and is
// "couldn't be checked", never clean.
constexpr double gitTimeout = 20;
// Submodules nest; deeper than this a checkout is taken as unknown rather than walked without end.
constexpr int deepestSubmodule = 8;

std::optional<long long> readInteger(const std::string& text) {
  std::string digits = trim(text, " \t\r\n");
  long long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

struct Status {
  long long changes = 0;
  long long ignored = 0;
};

// The queries about one worktree. Once one is stopped at the time-out the rest are not asked: what
// held it would hold them too, and the worktree is unknown either way.
struct Asker {
  const std::string& executable;
  const std::vector<platform::ListedPath>& named;
  bool stuck = false;

  Shell::Result operator()(const std::string& folder, std::vector<std::string> arguments) {
    if (stuck) return {-1, "", "an earlier git query about this worktree didn't finish in time", true};
    auto result = runGit(executable, folder, std::move(arguments), named);
    stuck = result.timedOut;
    return result;
  }
};

// Untracked and ignored files are asked for explicitly, so a repository's own settings can't hide
// them. Submodules count here only by their recorded commit ("dirty" keeps git from running
// itself inside them, where their own configuration would apply); their contents are checked
// one by one, each with its own configuration disarmed.
std::optional<Status> status(Asker& ask, const std::string& folder) {
  auto result = ask(folder,
                    {"status", "--porcelain", "--ignored", "--untracked-files=normal", "--ignore-submodules=dirty"});
  if (result.code != 0) return std::nullopt;
  Status counted;
  for (const auto& line : splitNonEmpty(result.out, '\n')) ++(line.rfind("!! ", 0) == 0 ? counted.ignored : counted.changes);
  return counted;
}

// The checked-out submodules of the repository at `folder`: gitlinks (mode 160000) in its index
// whose folder holds a .git, whatever .gitmodules says.
std::optional<std::vector<std::string>> submoduleFolders(Asker& ask, const std::string& folder) {
  auto result = ask(folder, {"ls-files", "--stage", "-z"});
  if (result.code != 0) return std::nullopt;
  std::vector<std::string> folders;
  for (const auto& record : splitNonEmpty(result.out, '\0')) {
    auto tab = record.find('\t');
    if (record.rfind("160000 ", 0) != 0 || tab == std::string::npos) continue;
    auto path = platform::joinPath(folder, record.substr(tab + 1));
    if (platform::lexists(path + "/.git")) folders.push_back(path);
  }
  return folders;
}

// Adds what the submodules below `folder` hold to `found`; false when something couldn't be checked.
bool inspectSubmodules(Asker& ask, const std::string& folder, int depth, Findings::Submodules& found) {
  auto folders = submoduleFolders(ask, folder);
  if (!folders) return false;
  for (const auto& submodule : *folders) {
    if (depth >= deepestSubmodule) return false;
    auto counted = status(ask, submodule);
    // Every local ref of a submodule goes with the worktree, not only its HEAD.
    auto listed = ask(submodule, {"rev-list", "--count", "--all", "--not", "--remotes"});
    auto unpushed = listed.code == 0 ? readInteger(listed.out) : std::nullopt;
    if (!counted || !unpushed) return false;
    found.changes = found.changes || counted->changes > 0 || counted->ignored > 0;
    found.unpushed = found.unpushed || *unpushed > 0;
    if (!inspectSubmodules(ask, submodule, depth + 1, found)) return false;
  }
  return true;
}

}  // namespace

Shell::Result runGit(const std::string& executable, const std::string& folder, std::vector<std::string> arguments,
                     const std::vector<platform::ListedPath>& named) {
  arguments.insert(arguments.begin(), {"-C", folder});
  return Shell::run(executable, arguments, gitTimeout, {}, named);
}

bool Findings::clean() const {
  return changes == 0 && ignored == 0 && unpushed == 0 && submodules && !submodules->changes &&
         !submodules->unpushed;
}

Findings inspect(const std::string& executable, const std::string& path, bool hasRemote,
                 const std::vector<platform::ListedPath>& named) {
  Findings found;
  Asker ask{executable, named};
  if (auto counted = status(ask, path)) {
    found.changes = counted->changes;
    found.ignored = counted->ignored;
  }
  if (!hasRemote) {
    found.unpushed = 0;
  } else {
    auto revList = ask(path, {"rev-list", "--count", "HEAD", "--not", "--remotes"});
    if (revList.code == 0) found.unpushed = readInteger(revList.out);
  }
  Findings::Submodules submodules;
  if (inspectSubmodules(ask, path, 0, submodules)) found.submodules = submodules;
  auto log = ask(path, {"log", "-1", "--format=%ct"});
  if (auto seconds = log.code == 0 ? readInteger(log.out) : std::nullopt) found.lastCommit = Clock::from_time_t(*seconds);
  return found;
}

}  // namespace orvane::Worktrees
