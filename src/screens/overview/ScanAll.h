#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "sources/Pane.h"

namespace orvane {
struct WindowModels;
}

namespace orvane::screens {

// Scan All: the screens of Sources::scanOrder scanned strictly one after another, each step waiting until
// its screen's load has published; the Trash model loads alongside, so its step passes at once.
// It runs to its end even when the dashboard that started it is gone: the loads it waits for
// hold it, and the observer is the dashboard's to guard.
class ScanAll : public std::enable_shared_from_this<ScanAll> {
 public:
  struct Seams {
    // Starts the screen's load, or joins the one running, and calls `done` once it has
    // published; false, never calling `done`, when the screen has no model.
    std::function<bool(Pane pane, std::function<void()> done)> loadPane;
    std::function<void()> loadTrash;  // not waited for
  };
  struct Observer {
    std::function<void(int step)> step;  // the index into Sources::scanOrder about to be scanned
    std::function<void()> finished;
  };

  // The window's own models: each pane's CleanupList and the Trash model.
  static Seams windowSeams(WindowModels& models);

  static std::shared_ptr<ScanAll> start(Seams seams, Observer observer);

  int step() const { return step_; }
  bool finished() const { return finished_; }

 private:
  ScanAll(Seams seams, Observer observer) : seams_(std::move(seams)), observer_(std::move(observer)) {}
  void visit(std::size_t index);

  Seams seams_;
  Observer observer_;
  int step_ = 0;
  bool finished_ = false;
};

}  // namespace orvane::screens
