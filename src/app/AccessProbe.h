#pragma once

namespace orvane {

// Whether Orvane may read the user's files. Linux has no such permission; what stands for it is
// whether the home Trash folder can be listed (a folder that cannot be listed for any reason
// counts as no access). Always granted in demonstration mode, without listing anything.
bool fullDiskAccess();

}  // namespace orvane
