#pragma once

#include <sys/types.h>

#include <functional>

namespace orvane::platform::ChildGroups {

// The children runProcess starts end with this process. Each runs in a process group of its own,
// so the SIGINT a terminal sends to its foreground group, or the SIGTERM and SIGHUP of a logout,
// never reaches it: git would go on deleting objects, or wait on a FIFO for ever, as an orphan.
//
// The first start in a process installs a handler for SIGINT, SIGTERM, SIGHUP and SIGQUIT (each
// one this process still leaves at its default action: one that is ignored, as under nohup, or
// handled by someone else stays so). When one arrives, the same signal goes to every live child's
// group, the groups get `grace` seconds to end and then SIGKILL, and once they are gone (or after
// `afterKill` seconds more) the process ends of that signal, so whoever waits for it sees why.
inline constexpr double grace = 3;
inline constexpr double afterKill = 2;

// Starts a child through `spawn` (which returns 0 and the child's id, or an error number) and keeps
// its group among those a signal is passed on to. Once this process is ending, nothing is started
// and the calling thread waits for the end instead of returning.
int start(const std::function<int(pid_t&)>& spawn, pid_t& pid);

// The child `pid` has ended, or been killed, and is about to be reaped: its group is no longer
// signalled. When this process is ending the calling thread waits for the end instead of
// returning, so no caller reports a failure, or starts more work, in the moment that is left.
void finish(pid_t pid);

}  // namespace orvane::platform::ChildGroups
