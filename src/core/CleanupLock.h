#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Failure.h"
#include "platform/Locks.h"

// Cleanups that act without a dialog (the app's rule runs and Quick Clean, the command line's
// `clean`, a screen's clean and `trash empty`) run one at a time across processes: two of them at
// once would delete the same folders side by side, each counting and recording only part of what
// went. They take this lock for the whole run and refuse to start while another holds it, or while
// its file can't be used.
namespace orvane::CleanupLock {

// <app support>/cleanup.lock
std::string path();

struct Attempt {
  std::unique_ptr<platform::FileLock> lock;  // held until destroyed
  std::optional<Failure> refusal;            // what a refused run tells the user; absent when taken
  bool busy = false;                         // refused because another run holds the lock
  explicit operator bool() const { return lock != nullptr; }
};
Attempt tryTake();

// What a refused run tells the user: another run holds the lock, or its file can't be used.
std::string busyMessage();
std::string unusableMessage(const platform::LockRefusal& refusal);

}  // namespace orvane::CleanupLock
