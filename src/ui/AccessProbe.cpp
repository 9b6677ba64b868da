#include "ui/AccessProbe.h"

#include "core/DiskScanner.h"
#include "platform/Clone.h"
#include "platform/Paths.h"
#include "providers/general/TrashFolders.h"

namespace orvane {

bool fullDiskAccess() {
  return DiskScanner::list(TrashFolders::homeTrash().dir).has_value();
}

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

std::optional<AccessProblem> accessProblem() {
  if (fullDiskAccess()) return std::nullopt;
  const std::string trash = TrashFolders::homeTrash().dir;
  const std::string home = platform::homeDir();
  // Folders above the home folder are the system's; when the Trash lies elsewhere, only its own
  // folder and the one above it are the user's to mend.
  const bool inHome = trash.rfind(home + "/", 0) == 0;
  const std::string top = inHome ? home : platform::parentPath(platform::parentPath(trash));
  const auto problem = diagnose(platform::folderSteps(top, trash), platform::effectiveUser());
  return problem ? problem : AccessProblem{AccessProblem::Kind::unknown, trash, {}};
}

}  // namespace orvane
