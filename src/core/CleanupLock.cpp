/*
 * Takes the cleanup lock that keeps cleanups from running side by side, through platform::FileLock
 * on a file stem in the app support folder. A refusal becomes the Failure the user sees, worded by
 * busyMessage or unusableMessage.
 */
#include "core/CleanupLock.h"

#include "platform/Paths.h"

namespace orvane::CleanupLock {

namespace {
std::string stem() { return platform::joinPath(platform::appSupportDir(), "cleanup"); }
}  // namespace

std::string path() { return platform::FileLock::file(stem()); }

Attempt tryTake() {
  auto attempt = platform::FileLock::tryTake(stem());
  if (attempt.lock) return {std::move(attempt.lock), std::nullopt, false};
  // Only a refusal of kind held sets busy; any other kind means the lock file can't be used, and
  // its message names the file and the reason.
  const bool busy = attempt.refusal->kind == platform::LockRefusal::Kind::held;
  return {nullptr, Failure{busy ? busyMessage() : unusableMessage(*attempt.refusal)}, busy};
}

std::string busyMessage() {
  return "Another Orvane cleanup is running (an automatic cleanup, Quick Clean, `orvane clean` or "
         "`orvane trash empty`). Try again when it has finished.";
}

std::string unusableMessage(const platform::LockRefusal& refusal) {
  return "Orvane can't use its cleanup lock " + refusal.file + " (" + refusal.reason +
         "), so it can't make sure no other cleanup runs at the same time.";
}

}  // namespace orvane::CleanupLock
