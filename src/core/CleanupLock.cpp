#include "core/CleanupLock.h"

#include "platform/Paths.h"

namespace orvane::CleanupLock {

namespace {
std::string stem() { return platform::joinPath(platform::appSupportDir(), "cleanup"); }
}  // namespace

std::string path() { return stem() + ".lock"; }

std::unique_ptr<platform::FileLock> tryTake() { return platform::FileLock::tryTake(stem()); }

std::string busyMessage() {
  return "Another Orvane cleanup is running (an automatic cleanup, Quick Clean or `orvane clean`). "
         "Try again when it has finished.";
}

}  // namespace orvane::CleanupLock
