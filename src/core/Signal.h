#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// Observers of a model. Not thread-safe: models are changed and observed on the main thread.
//
// connect() hands back a Connection; the observer keeps it as a member, and the slot runs only
// while that member lives. A screen that goes away therefore stops listening by itself, even when
// it goes during an emit of the signal it listens to.
class Signal {
  struct Slots;

 public:
  using Slot = std::function<void(const std::string& property)>;

  // Move-only; ends its slot when destroyed, when disconnect() is called or when another
  // connection is moved into it. Harmless when the signal went first.
  class [[nodiscard]] Connection {
   public:
    Connection() = default;
    Connection(Connection&& other) noexcept : slots_(std::move(other.slots_)), id_(other.id_) { other.slots_.reset(); }
    Connection& operator=(Connection&& other) noexcept {
      if (this != &other) {
        disconnect();
        slots_ = std::move(other.slots_);
        id_ = other.id_;
        other.slots_.reset();
      }
      return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
      if (auto live = slots_.lock()) live->remove(id_);
      slots_.reset();
    }
    bool connected() const {
      auto live = slots_.lock();
      return live && live->entries.contains(id_);
    }

   private:
    friend class Signal;
    Connection(std::weak_ptr<Slots> slots, int id) : slots_(std::move(slots)), id_(id) {}
    std::weak_ptr<Slots> slots_;
    int id_ = 0;
  };

  Signal() = default;
  // Observers watch one object; a copy would share or drop them silently.
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  Connection connect(Slot slot) {
    const int id = slots_->next++;
    slots_->entries[id] = std::make_shared<Entry>(Entry{std::move(slot)});
    return Connection(slots_, id);
  }

  void emit(const std::string& property) const {
    // The slots are taken first because a slot may connect or disconnect others; one
    // disconnected meanwhile (itself included) is marked gone and is not called again.
    std::vector<std::shared_ptr<Entry>> now;
    now.reserve(slots_->entries.size());
    for (const auto& [id, entry] : slots_->entries) now.push_back(entry);
    for (const auto& entry : now)
      if (entry->live) entry->slot(property);
  }

 private:
  struct Entry {
    Slot slot;
    bool live = true;
  };
  struct Slots {
    std::map<int, std::shared_ptr<Entry>> entries;
    int next = 0;

    void remove(int id) {
      auto found = entries.find(id);
      if (found == entries.end()) return;
      found->second->live = false;
      entries.erase(found);
    }
  };

  std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};

}  // namespace orvane
