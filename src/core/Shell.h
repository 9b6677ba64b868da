#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

namespace GitSafety {
class Repository;
}

namespace Shell {

struct Result {
  int code = 0;  // exit status; the signal number for a child ended by a signal; -1 when not launched
  std::string out;
  std::string err;
  bool timedOut = false;  // stopped at the time-out: whatever it would have said is unknown
  // git: the repository of the folder it was asked to start in, as the checks before it found it
  // (whether it started or not), and, after a git that removed or rewrote, as it was found again
  // once git was done. Null where there was none to look at.
  std::shared_ptr<const GitSafety::Repository> repository;
  std::shared_ptr<const GitSafety::Repository> afterwards;
};

// Runs an executable with a fixed environment and no input, draining both outputs, and stops it
// (SIGTERM, then SIGKILL to its whole process group) when the time-out passes. Never throws.
// `withoutVariables` names variables of this process that the child must not inherit.
// Git is started only where GitSafety::start allows it, pinned to the repository it checked;
// otherwise the result has code -1 and says why in `err`. A git that removes or rewrites runs
// confined by the kernel to the folders GitSafety held for it, executing git's own programs only;
// when the repository changed while it ran, the run fails saying what changed.
Result run(const std::string& executable, const std::vector<std::string>& arguments, double timeout,
           const std::vector<std::string>& withoutVariables = {});

std::optional<std::string> which(const std::string& name);
const std::vector<std::string>& searchPaths();
bool hasDeveloperTools();

// For tests: folders searched before the built-in ones (fake tools).
void setExtraSearchPaths(std::vector<std::string> folders);

// The usual way to turn a failed run into a message: trimmed stderr, else trimmed stdout.
std::string failureText(const Result& result);

}  // namespace Shell

}  // namespace orvane
