#pragma once

namespace orvane::platform {

// Hands the memory this process has freed back to the system. glibc keeps what is freed in its
// arenas (one for each thread that allocated) to reuse it, and a window that has ended a run over
// half a million items would hold what the run held until it exits. It walks every arena, which
// takes a moment: call it off the window's thread, once a large holding has been freed.
void giveBackFreed();

}  // namespace orvane::platform
