#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Landlock.h"

namespace orvane::platform {

struct ProcessRequest {
  std::string executable;               // a path; not looked up on PATH
  std::vector<std::string> arguments;   // without the executable itself
  std::vector<std::string> environment; // the child's whole environment, "NAME=value" entries
  double timeout = 60;                  // seconds until SIGTERM goes to the child's process group
  double killGrace = 2;                 // seconds from that SIGTERM to SIGKILL
  // When set, the child starts confined by these rules, and so does everything it starts.
  std::shared_ptr<const Landlock::Ruleset> confinement;
  // An open folder (a descriptor the caller holds until the child is done) the child starts in:
  // its working folder is set from the descriptor, not from a path that may lead elsewhere by
  // then. -1: this process's own working folder.
  int folder = -1;
  // Open folders the child gets as its descriptors 3, 4, … in this order, for arguments that name
  // them by passedPath: a tool given one reaches that very folder, whatever has taken its name.
  std::vector<int> passed;
};

// How a child names the `index`th of its passed folders (ProcessRequest::passed).
std::string passedPath(std::size_t index);

struct ProcessResult {
  std::optional<Failure> launchError;  // set when the child could not be started
  int status = -1;   // exit status, or the number of the signal that ended the child
  std::string out;   // raw bytes of standard output
  std::string err;   // raw bytes of standard error
  bool timedOut = false;  // the time-out came and the child's group was told to end
};

// Runs a child in its own process group with standard input on /dev/null, reading both outputs at
// once on the calling thread until both end and the child has exited. At the time-out the group
// gets SIGTERM, after the grace period SIGKILL, and reading stops then even when a process outside
// the group still holds the pipes open. A SIGINT, SIGTERM, SIGHUP or SIGQUIT that ends this process
// goes to the child's group first (ChildGroups.h). A child that is to be confined and can't be is
// not started. Blocks; never throws.
ProcessResult runProcess(const ProcessRequest& request);

// This process's environment as "NAME=value" entries.
std::vector<std::string> currentEnvironment();

}  // namespace orvane::platform
