#include "ui/AccessProbe.h"

#include "platform/Clone.h"
#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "providers/general/TrashFolders.h"

namespace orvane {

// Opened, never listed: the window asks every ten seconds, and a Trash of half a million items
// takes seconds to list.
bool fullDiskAccess() { return platform::canList(TrashFolders::homeTrash().dir); }

std::optional<AccessProblem> diagnose(const std::vector<platform::FolderStep>& steps, unsigned uid) {
  using Kind = platform::FolderStep::Kind;
  const auto fault = [uid](const platform::FolderStep& step, AccessProblem::Kind own) {
    if (step.owner != uid) return AccessProblem{AccessProblem::Kind::otherOwner, step.path, step.ownerName};
    return AccessProblem{own, step.path, {}};
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const platform::FolderStep& step = steps[i];
    const bool last = i + 1 == steps.size();
    switch (step.kind) {
      case Kind::notFolder: return AccessProblem{AccessProblem::Kind::notFolder, step.path, {}};
      // Orvane makes a missing Trash folder itself; one that is still missing could not be made
      // in the folder above it.
      case Kind::missing:
        if (i > 0 && !steps[i - 1].create) return fault(steps[i - 1], AccessProblem::Kind::unwritable);
        return AccessProblem{AccessProblem::Kind::unknown, step.path, {}};
      case Kind::folder:
        if (!(last ? step.list : step.enter)) return fault(step, AccessProblem::Kind::unreadable);
        break;
    }
  }
  return std::nullopt;
}

namespace {

bool inside(const std::string& path, const std::string& folder) { return path.rfind(folder + "/", 0) == 0; }

// A name beside `path` that nothing uses now; `mv -n` keeps one that appears meanwhile.
std::string unusedAside(const std::string& path) {
  for (int n = 1; n <= 100; ++n) {
    const std::string name = path + ".old" + (n == 1 ? std::string() : "-" + std::to_string(n));
    if (!platform::lexists(name)) return name;
  }
  return {};
}

}  // namespace

AccessProblem withReach(AccessProblem problem, const std::string& home, unsigned uid) {
  using Reach = AccessProblem::Reach;
  problem.reach = Reach::outsideHome;
  const auto realHome = platform::resolvedPath(home);
  const std::string parent = platform::parentPath(problem.path);
  const auto realParent = platform::resolvedPath(parent);
  if (!inside(problem.path, home) || !realHome || !realParent) return problem;
  // What the command would change is where the links lead: the folder holding the one at fault,
  // and for chown or chmod the folder itself (mv moves a link, not what it leads to).
  std::string real = *realParent + "/" + platform::lastComponent(problem.path);
  if (problem.kind != AccessProblem::Kind::notFolder) {
    const auto resolved = platform::resolvedPath(problem.path);
    if (!resolved) return problem;
    real = *resolved;
  }
  if (!inside(real, *realHome) || !(*realParent == *realHome || inside(*realParent, *realHome))) {
    problem.leadsTo = real;
    return problem;
  }
  const platform::FolderStep holder = platform::folderSteps(*realParent, *realParent).front();
  if (holder.kind != platform::FolderStep::Kind::folder || holder.owner != uid) {
    problem.reach = Reach::parentNotYours;
    problem.parentOwner = holder.ownerName;
    return problem;
  }
  problem.reach = Reach::yours;
  if (problem.kind == AccessProblem::Kind::notFolder) problem.aside = unusedAside(problem.path);
  return problem;
}

std::optional<AccessProblem> accessProblem() {
  if (fullDiskAccess()) return std::nullopt;
  const std::string trash = TrashFolders::homeTrash().dir;
  const std::string home = platform::homeDir();
  // Folders above the home folder are the system's; when the Trash lies elsewhere, only its own
  // folder and the one above it are looked at, and none gets a command (withReach).
  const bool inHome = trash.rfind(home + "/", 0) == 0;
  const std::string top = inHome ? home : platform::parentPath(platform::parentPath(trash));
  const unsigned uid = platform::effectiveUser();
  AccessProblem problem =
      diagnose(platform::folderSteps(top, trash), uid).value_or(AccessProblem{AccessProblem::Kind::unknown, trash, {}});
  problem = withReach(std::move(problem), home, uid);
  if (!inHome) problem.dataHome = platform::dataHome();
  return problem;
}

}  // namespace orvane
