#pragma once

#include <mutex>

namespace orvane {

// A value that start-up code puts in place and any thread reads: how a layer receives something
// from a layer above it, which it can't name. Reads hand out a copy, so a reader never holds the
// lock while it uses the value.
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
