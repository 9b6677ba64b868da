#pragma once

namespace orvane::AccessProbe {

// Whether the home Trash folder can be listed: the application's test for access to the user's
// folders. Linux has no such permission, so it fails only where the folder is truly unreadable.
// Demonstration runs count as granted without looking at the disk.
bool granted();

}  // namespace orvane::AccessProbe
