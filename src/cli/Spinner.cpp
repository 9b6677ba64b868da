#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "cli/CLI.h"
#include "platform/Terminal.h"

namespace orvane::CLI {

namespace {

// Shared by a command and its spinner thread; set once, when the work is done.
struct Flag {
  std::mutex lock;
  std::condition_variable changed;
  bool value = false;
};

void writeError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void spin(Flag& flag, const std::string& label, const std::function<std::string()>& statusText) {
  const std::string erase = "\r\x1b[K";
  std::unique_lock<std::mutex> held(flag.lock);
  for (std::size_t frame = 0; !flag.value; ++frame) {
    held.unlock();
    writeError(erase + spinnerLine(frame, label, statusText ? statusText() : ""));
    held.lock();
    // Waking on the flag rather than sleeping out the frame lets short work end without delay.
    flag.changed.wait_for(held, std::chrono::milliseconds(100), [&] { return flag.value; });
  }
  held.unlock();
  writeError(erase);
}

// Stops the spinner and waits until its thread has cleared the line, also when the work throws.
struct SpinnerThread {
  Flag flag;
  std::thread thread;

  SpinnerThread(const std::string& label, std::function<std::string()> statusText)
      : thread([this, label, statusText = std::move(statusText)] { spin(flag, label, statusText); }) {}

  ~SpinnerThread() {
    {
      std::lock_guard<std::mutex> held(flag.lock);
      flag.value = true;
    }
    flag.changed.notify_all();
    thread.join();
  }
};

}  // namespace

void busy(const std::string& label, bool quiet, std::function<std::string()> statusText,
          const std::function<void()>& work) {
  if (quiet || !platform::errorIsTerminal()) {
    work();
    return;
  }
  std::fflush(stdout);
  SpinnerThread spinner(label, std::move(statusText));
  work();
}

}  // namespace orvane::CLI
