#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/LifeToken.h"
#include "core/Road.h"
#include "platform/Failure.h"
#include "platform/Types.h"
#include "providers/general/TrashItem.h"
#include "providers/general/TrashListing.h"

namespace orvane {

// What the Trash screen lists and does, with no state of the screen and no sentence of its own:
// it lists and measures the Trash folders and runs the four runs (a delete, the administrator's
// delete, emptying the Trash, a Put Back) on the removal road off the main thread, and hands back
// what each did as data. The window's model (ui/TrashModel) keeps the screen's state and words
// every result. Each answer comes back on the main thread (MainQueue) only while this lives.
// A run holds per item no more than its report tells: its road items are made one at a time, and
// of their outcomes it keeps those of what didn't go as asked (the report's `result` counts and
// names the rest, with no outcome of each item); what it held goes back to the system as it ends.
class TrashActions {
 public:
  using Items = std::shared_ptr<const std::vector<TrashItem>>;
  // A folder's measured size and what deleting it frees, by its path.
  using Sizes = std::map<std::string, std::pair<ByteCount, ByteCount>>;
  using Why = Road::Outcome::Why;

  // How the administrator's delete runs: as OrvAction::admin does unless a test puts its own.
  struct Administrator {
    std::function<std::optional<Failure>()> unavailable;  // why no password can be asked for here
    std::function<Road::Outcome(const std::vector<std::string>& argv)> run;
  };

  // A run's steps, told on the main thread: how many it has (a run of one item counts the units
  // of its folder instead of its items), and how many have finished.
  struct Progress {
    std::function<void(int total)> total;
    std::function<void(int finished)> finished;
  };

  // Why an item stayed for a reason of its own, as a value and in the road's words.
  struct Stayed {
    Why why = Why::none;
    std::string words;
  };

  // What a delete or an emptying of the Trash left, sorted by why: what the administrator may
  // delete still (its permissions stopped it), as listed; the names of what changed since it was
  // listed; and what stayed for a reason of its own (a file system mounted inside, the guard,
  // demonstration mode).
  struct Deleted {
    Road::Result result;
    std::vector<TrashItem> admin;
    std::vector<std::string> changed;
    std::vector<Stayed> others;
    bool allWent() const { return admin.empty() && changed.empty() && others.empty(); }
  };

  // What the administrator's delete did: the paths that stayed, the names of what changed since it
  // was listed, the first reason something stayed (absent when all went); why no password could be asked for, when none
  // could (then nothing ran), and what to run in a terminal instead.
  struct AdminDeleted {
    Road::Result result;
    std::vector<std::string> stayed;
    std::vector<std::string> changed;
    std::optional<Failure> failure;
    Why why = Why::none;
    std::optional<Failure> unasked;
    std::optional<std::string> command;
    // The password wasn't given: nothing went.
    bool cancelled() const { return !stayed.empty() && why == Why::cancelled && result.whole == 0; }
  };

  // What a Put Back did: each item that went back under another name (the name it had, the one
  // it has now); the names of what couldn't go back, by why (no origin recorded, no folder, another
  // volume, not moved: the screen words each); the names of what changed since it was listed; and
  // what stayed otherwise.
  struct PutBack {
    struct Unrestored {
      Why why;
      std::vector<std::string> names;
    };
    Road::Result result;
    std::vector<std::pair<std::string, std::string>> renamed;
    std::vector<Unrestored> unrestored;
    std::vector<std::string> changed;
    std::vector<Stayed> refused;
  };

  // `startWork` runs the background work (a thread of its own when empty); tests hold it back.
  explicit TrashActions(LifeToken::Starter startWork = {}, Administrator administrator = {});
  ~TrashActions();
  TrashActions(const TrashActions&) = delete;
  TrashActions& operator=(const TrashActions&) = delete;

  // Lists every Trash folder.
  void list(std::function<void(TrashListing::Result)> done);
  // Measures the folders in parallel, handing their sizes in batches at most four times a second,
  // the last one with `done` after it.
  void measure(std::vector<std::string> folders, std::function<void(const Sizes&)> batch,
               std::function<void()> done);

  // Deletes the items that lie directly inside a Trash folder and are still what the list showed
  // there (see TrashListing::stillListed), clearing immutable attributes where needed. Each is
  // recorded under "Trash" by where it came from before the next starts.
  void deleteItems(Items items, Progress progress, std::function<void(const Deleted&)> done);
  // Deletes the items as administrator (root directly, else pkexec), with one argument vector
  // holding what is still the item listed. Without a way to ask for the password, nothing runs.
  void deleteAsAdministrator(Items items, Progress progress, std::function<void(const AdminDeleted&)> done);
  // Deletes every item listed with Orvane's own delete (there is no file manager to ask on Linux),
  // then the records left without their items.
  void emptyTrash(Items listed, Progress progress, std::function<void(const Deleted&)> done);
  // Moves items back where they came from, never over something that is there now, and marks the
  // history entry of each move to the Trash it undoes (found among `listed`), where one surely
  // recorded it.
  void putBack(Items given, Items listed, Progress progress, std::function<void(const PutBack&)> done);

 private:
  // Runs a plan on the removal road off the main thread, made there too (making it reads the
  // disk); `afterwards` runs on the road's thread once it is done, `read` there too, and `done`
  // with what `read` made on the main thread.
  template <class Report>
  void travel(std::function<Road::Plan(const LifeToken::Handle&)> plan, std::function<void()> afterwards,
              Progress progress, std::function<Report(Road::Result)> read,
              std::function<void(const Report&)> done);

  Administrator administrator_;
  LifeToken life_;
};

}  // namespace orvane
