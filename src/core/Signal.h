#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvane {

template <class... Args>
class SignalOf;

// What an observer holds while it listens: move-only, it ends its slot when destroyed, when
// disconnect() is called or when another connection is moved into it. Harmless when the signal
// went first. One Connection object is used by one thread at a time, like any value.
class [[nodiscard]] Connection {
 public:
  // What a signal offers its connections; signals of every argument list share it.
  class Source {
   public:
    virtual ~Source() = default;
    virtual void end(std::uint64_t id) = 0;
    virtual bool holds(std::uint64_t id) const = 0;
  };

  Connection() = default;
  Connection(Connection&& other) noexcept : source_(std::move(other.source_)), id_(other.id_) { other.source_.reset(); }
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      disconnect();
      source_ = std::move(other.source_);
      id_ = other.id_;
      other.source_.reset();
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { disconnect(); }

  // Returns once the slot runs on no other thread and will not start again (see SignalOf).
  void disconnect() {
    if (auto live = source_.lock()) live->end(id_);
    source_.reset();
  }
  bool connected() const {
    auto live = source_.lock();
    return live && live->holds(id_);
  }

 private:
  template <class... Args>
  friend class SignalOf;
  Connection(std::weak_ptr<Source> source, std::uint64_t id) : source_(std::move(source)), id_(id) {}

  std::weak_ptr<Source> source_;
  std::uint64_t id_ = 0;
};

// Observers of one thing, told synchronously on the thread that emits, which may be a worker.
//
// connect() hands back a Connection; the observer keeps it as a member, and the slot runs only
// while that member lives, so no destructor unsubscribes by hand.
//
// The guarantee, for emits on any threads and a connection ending on any thread:
// - once disconnect() (or the Connection's destructor) returns, the slot is not running on any
//   other thread and never starts again; an emit already under way skips it. disconnect() waits
//   for calls already running elsewhere to return, and the slot's captures are released before
//   it returns unless the slot is running on the disconnecting thread.
// - a slot may end its own connection, or another, while it runs; its own call finishes and its
//   state stays valid until it returns. It does not wait for itself.
// - no lock is held while a slot runs or is released, so slots may emit, connect and disconnect
//   freely. disconnect() can block only on a slot running on another thread; it deadlocks only if
//   that slot waits for the disconnecting thread (two slots ending each other at the same moment
//   on two threads do). The slots here post to the main thread and never wait.
// A slot connected during an emit hears the next one.
template <class... Args>
class SignalOf {
 public:
  using Slot = std::function<void(Args...)>;
  using Connection = orvane::Connection;

  SignalOf() = default;
  // Observers watch one object; a copy would share or drop them silently.
  SignalOf(const SignalOf&) = delete;
  SignalOf& operator=(const SignalOf&) = delete;

  Connection connect(Slot slot) {
    std::lock_guard guard(state_->mutex);
    const std::uint64_t id = state_->next++;
    state_->entries[id] = std::make_shared<Entry>(Entry{.slot = std::move(slot)});
    return Connection(state_, id);
  }

  void emit(Args... args) const {
    const std::shared_ptr<State> state = state_;
    // The slots are taken first because a slot may connect or disconnect others; one
    // disconnected meanwhile (itself included) is marked gone and is not called again.
    std::vector<std::shared_ptr<Entry>> now;
    {
      std::lock_guard guard(state->mutex);
      now.reserve(state->entries.size());
      for (const auto& [id, entry] : state->entries) now.push_back(entry);
    }
    for (const auto& entry : now) {
      Running running(*state, *entry);
      if (running.admitted) entry->slot(args...);
    }
  }

 private:
  struct Entry {
    Slot slot;
    bool live = true;
    std::vector<std::thread::id> runners;  // one per call under way, nested calls included
  };

  struct State final : Connection::Source {
    mutable std::mutex mutex;
    std::condition_variable finished;
    std::map<std::uint64_t, std::shared_ptr<Entry>> entries;
    std::uint64_t next = 0;

    void end(std::uint64_t id) override {
      Slot released;  // destroyed after the lock: its captures may end other connections
      std::unique_lock lock(mutex);
      auto found = entries.find(id);
      if (found == entries.end()) return;
      const std::shared_ptr<Entry> entry = found->second;
      entry->live = false;
      entries.erase(found);
      const auto self = std::this_thread::get_id();
      finished.wait(lock, [&] { return std::ranges::all_of(entry->runners, [&](auto t) { return t == self; }); });
      if (entry->runners.empty()) released = std::move(entry->slot);
    }

    bool holds(std::uint64_t id) const override {
      std::lock_guard guard(mutex);
      return entries.contains(id);
    }
  };

  // Marks one call of a slot as under way on this thread, if its connection still lives, and
  // wakes a disconnect waiting for it when the call returns, even by an exception.
  struct Running {
    State& state;
    Entry& entry;
    bool admitted;

    Running(State& of, Entry& call) : state(of), entry(call) {
      std::lock_guard guard(state.mutex);
      admitted = entry.live;
      if (admitted) entry.runners.push_back(std::this_thread::get_id());
    }
    ~Running() {
      if (!admitted) return;
      std::lock_guard guard(state.mutex);
      entry.runners.erase(std::ranges::find(entry.runners, std::this_thread::get_id()));
      if (!entry.live) state.finished.notify_all();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A model's observers, told the name of the property that changed.
using Signal = SignalOf<const std::string&>;

}  // namespace orvane
