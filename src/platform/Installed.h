#pragma once

#include <mutex>

namespace orvane {

// A value put in place once and read by any thread: how a layer receives something from a layer
// above it, which it can't name (start-up code installs it), and how every test hook is made (a
// test installs it; the program leaves it empty). Reads hand out a copy, so a reader never holds
// the lock while it uses the value.
template <class T>
class Installed {
 public:
  void set(T value) {
    std::lock_guard guard(lock_);
    value_ = std::move(value);
  }
  T get() const {
    std::lock_guard guard(lock_);
    return value_;
  }

 private:
  mutable std::mutex lock_;
  T value_{};
};

}  // namespace orvane
