#include "platform/Names.h"

#include "platform/Volume.h"

namespace orvane::platform {

const FacilityNames& facilityNames() {
  static const FacilityNames names{.finder = "the file manager",
                                   .startupVolume = rootVolumeName(),
                                   .os = "Linux",
                                   .cloneFileSystem = "a file system with clones (Btrfs or XFS)",
                                   .cloneKind = "reflink",
                                   .fullDiskAccess = "access to the folder"};
  return names;
}

}  // namespace orvane::platform
