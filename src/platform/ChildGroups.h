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

// A process that deletes may be ended in the middle of an item. Once a signal has come, ending() is
// true: a long work (a delete, a share of clones) stops between two of its steps, and the removal
// road records the part that went. After the children, the end waits for every Hold still taken,
// for `recordGrace` seconds at most, so the record of each item in flight is written first.
inline constexpr double recordGrace = 5;

// Installs the handler now, as the first start does, for a process about to change the disk.
void watch();

// Whether this process is ending of a signal.
bool ending();

// For a caller that has nothing left to do but end once it is ending: lets its Holds go and never
// returns (the process ends of the signal).
[[noreturn]] void waitForTheEnd();

// Held while one item's work runs and its record is written: the end waits for it. A Hold taken
// once the signal has come still counts until it goes; its holder sees ending() and starts nothing.
// A thread that holds one and then waits for the end in start() or finish() lets its holds go.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};

// Starts a child through `spawn` (which returns 0 and the child's id, or an error number) and keeps
// its group among those a signal is passed on to. Once this process is ending, nothing is started
// and the calling thread waits for the end instead of returning.
int start(const std::function<int(pid_t&)>& spawn, pid_t& pid);

// The child `pid` has ended, or been killed, and is about to be reaped: its group is no longer
// signalled. When this process is ending the calling thread waits for the end instead of
// returning, so no caller reports a failure, or starts more work, in the moment that is left.
void finish(pid_t pid);

}  // namespace orvane::platform::ChildGroups
