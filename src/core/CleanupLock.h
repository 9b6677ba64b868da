#pragma once

#include <memory>
#include <string>

#include "platform/Files.h"

// Cleanups that act without a dialog (the app's rule runs and Quick Clean, the command line's
// `clean`) run one at a time across processes: two of them at once would delete the same folders
// side by side, each counting only part of what went. They take this lock for the whole run and
// refuse to start while another holds it.
namespace orvane::CleanupLock {

// <app support>/cleanup.lock
std::string path();

// The lock, held until the object is destroyed; null while another run holds it.
std::unique_ptr<platform::FileLock> tryTake();

// What a refused run tells the user.
std::string busyMessage();

}  // namespace orvane::CleanupLock
