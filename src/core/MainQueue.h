#pragma once

#include <chrono>
#include <functional>

namespace orvane {

// The "main thread" of the observable models. The desktop application installs an executor that
// posts to its event loop; the command line runs work inline; tests queue it and drain the queue.
class MainQueue {
 public:
  using Task = std::function<void()>;
  using Executor = std::function<void(Task)>;

  enum class Mode { queued, inlined };

  // Runs the task on the main thread later (queued), or at once on the calling thread (inlined),
  // or hands it to the installed executor.
  static void post(Task task);

  static void setMode(Mode mode);
  static void setExecutor(Executor executor);
  // Marks the calling thread as the main thread (the first thread that drains is the default).
  static void adoptCurrentThread();
  static bool isMainThread();

  // Runs every queued task, including those queued while draining; returns how many ran.
  static int drain();
  // Drains until `done` holds or the time-out passes; true when `done` held.
  static bool runUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));
};

}  // namespace orvane
