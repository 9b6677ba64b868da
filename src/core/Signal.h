#pragma once

#include <functional>
#include <map>
#include <string>

namespace orvane {

// Observers of a model. Not thread-safe: models are changed and observed on the main thread.
class Signal {
 public:
  using Slot = std::function<void(const std::string& property)>;

  int connect(Slot slot) {
    slots_[next_] = std::move(slot);
    return next_++;
  }
  void disconnect(int id) { slots_.erase(id); }
  void emit(const std::string& property) const {
    auto copy = slots_;  // a slot may disconnect itself
    for (auto& [id, slot] : copy) slot(property);
  }

 private:
  std::map<int, Slot> slots_;
  int next_ = 0;
};

}  // namespace orvane
