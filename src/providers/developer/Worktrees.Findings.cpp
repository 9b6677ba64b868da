#include "providers/developer/Worktrees.Findings.h"

#include <charconv>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::Worktrees {

namespace {

constexpr double gitTimeout = 300;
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

// Untracked and ignored files are asked for explicitly, so a repository's own settings can't hide
// them. Submodules count here only by their recorded commit ("dirty" keeps git from running
// itself inside them, where their own configuration would apply); their contents are checked
// one by one, each with its own configuration disarmed.
std::optional<Status> status(const std::string& executable, const std::string& folder) {
  auto result = runGit(executable, folder,
                    {"status", "--porcelain", "--ignored", "--untracked-files=normal", "--ignore-submodules=dirty"});
  if (result.code != 0) return std::nullopt;
  Status counted;
  for (const auto& line : splitNonEmpty(result.out, '\n')) ++(line.rfind("!! ", 0) == 0 ? counted.ignored : counted.changes);
  return counted;
}

// The checked-out submodules of the repository at `folder`: gitlinks (mode 160000) in its index
// whose folder holds a .git, whatever .gitmodules says.
std::optional<std::vector<std::string>> submoduleFolders(const std::string& executable, const std::string& folder) {
  auto result = runGit(executable, folder, {"ls-files", "--stage", "-z"});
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
bool inspectSubmodules(const std::string& executable, const std::string& folder, int depth,
                       Findings::Submodules& found) {
  auto folders = submoduleFolders(executable, folder);
  if (!folders) return false;
  for (const auto& submodule : *folders) {
    if (depth >= deepestSubmodule) return false;
    auto counted = status(executable, submodule);
    // Every local ref of a submodule goes with the worktree, not only its HEAD.
    auto unpushed = readInteger(runGit(executable, submodule, {"rev-list", "--count", "--all", "--not", "--remotes"}).out);
    if (!counted || !unpushed) return false;
    found.changes = found.changes || counted->changes > 0 || counted->ignored > 0;
    found.unpushed = found.unpushed || *unpushed > 0;
    if (!inspectSubmodules(executable, submodule, depth + 1, found)) return false;
  }
  return true;
}

}  // namespace

Shell::Result runGit(const std::string& executable, const std::string& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-C", folder});
  return Shell::run(executable, arguments, gitTimeout);
}

bool Findings::clean() const {
  return changes == 0 && ignored == 0 && unpushed == 0 && submodules && !submodules->changes &&
         !submodules->unpushed;
}

Findings inspect(const std::string& executable, const std::string& path, bool hasRemote) {
  Findings found;
  if (auto counted = status(executable, path)) {
    found.changes = counted->changes;
    found.ignored = counted->ignored;
  }
  if (!hasRemote) {
    found.unpushed = 0;
  } else {
    auto revList = runGit(executable, path, {"rev-list", "--count", "HEAD", "--not", "--remotes"});
    if (revList.code == 0) found.unpushed = readInteger(revList.out);
  }
  Findings::Submodules submodules;
  if (inspectSubmodules(executable, path, 0, submodules)) found.submodules = submodules;
  auto log = runGit(executable, path, {"log", "-1", "--format=%ct"});
  if (auto seconds = readInteger(log.out)) found.lastCommit = Clock::from_time_t(*seconds);
  return found;
}

}  // namespace orvane::Worktrees
