/*
 * Builds the one set of facility names that this system's texts print: mostly fixed English
 * phrases, plus the home and root volume names taken from platform/Volume.h.
 */
#include "platform/Names.h"

#include "platform/Volume.h"

namespace orvane::platform {

const FacilityNames& facilityNames() {
  // A function-local static, so the volume names are looked up only on the first call, and every
  // later call returns the same object; a label changed afterwards is not seen.
  static const FacilityNames names{.finder = "the file manager",
                                   .homeVolume = homeVolumeName(),
                                   .rootVolume = rootVolumeName(),
                                   .os = "Linux",
                                   .cloneFileSystem = "a file system with clones (Btrfs or XFS)",
                                   .cloneKind = "reflink",
                                   .fullDiskAccess = "access to your Trash folder",
                                   .accessGrant = "read access to the folder (check its owner and permissions, "
                                                  "and that your user may open every folder above it)",
                                   .folderAccessAdvice = "Check the folder's owner and permissions, and that your "
                                                         "user may open every folder above it.",
                                   .computer = "computer",
                                   .cleanupKinds = "caches, logs and package-manager leftovers",
                                   .xcode = false};
  return names;
}

}  // namespace orvane::platform
