/*
 * Decides access by trying to list the home Trash folder through the disk scanner, with no check
 * in demonstration mode.
 */
#include "app/AccessProbe.h"

#include "core/Demo.h"
#include "core/DiskScanner.h"
#include "providers/general/TrashFolders.h"

namespace orvane {

bool fullDiskAccess() {
  if (Demo::on()) return true;
  return DiskScanner::list(TrashFolders::homeTrash().dir).has_value();
}

}  // namespace orvane
