#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/DiskScanner.h"
#include "core/LifeToken.h"
#include "core/Removals.h"
#include "core/Road.h"
#include "core/Signal.h"
#include "core/Snapshots.h"
#include "platform/Failure.h"
#include "platform/Types.h"

namespace orvane {

// The state behind Darur Adur, the folder browser: scans a folder in the background, publishes
// progress ten times a second, keeps the finished tree and the folder shown, the changes since the
// previous scan of that folder, and moves the user's selection to the Trash.
// Everything is read and written on the main thread (MainQueue); a change of a field notifies
// `changed` with the field's name. The nodes themselves are not observed: `rev` rises after the
// tree was changed in place.
class LensModel {
 public:
  // What tests replace: `beforeScan` runs on the scan's thread before it reads the disk, so a
  // test can hold a scan in flight for as long as it needs.
  struct Seams {
    std::function<void()> beforeScan;
  };

  explicit LensModel(Seams seams = {});
  ~LensModel();
  LensModel(const LensModel&) = delete;
  LensModel& operator=(const LensModel&) = delete;

  const NodePtr& root() const { return root_; }
  const NodePtr& current() const { return current_; }
  bool scanning() const { return scanning_; }
  long items() const { return items_; }
  ByteCount bytes() const { return bytes_; }
  const std::string& currentPath() const { return currentPath_; }
  double elapsed() const { return elapsed_; }
  const std::set<NodePtr>& selection() const { return selection_; }  // by identity
  long rev() const { return rev_; }
  const std::optional<std::string>& message() const { return message_; }
  const std::vector<ScanChange>& changes() const { return changes_; }
  const std::optional<TimePoint>& changesSince() const { return changesSince_; }
  bool showChanges() const { return showChanges_; }
  bool realSpace() const { return realSpace_; }

  void setCurrent(NodePtr node);
  void setSelection(std::set<NodePtr> nodes);
  void setShowChanges(bool on);
  void setRealSpace(bool on);

  // Starts a scan of the folder and returns at once; ignored while a scan runs.
  void scan(const std::string& path);
  // Stops the running scan; its tree is discarded and no snapshot is written.
  void stop();
  // Shows the deepest folder of the tree along the path (the root when nothing matches).
  void reveal(const std::string& path);
  // The selection's size, or its real space when `realSpace` is set, a folder and what lies inside it
  // counted once.
  ByteCount selectedSize() const;
  // Moves the selection to the Trash (a folder and something inside it only as the folder) off the
  // main thread, records each move, and once it is done shrinks the tree, says what moved and calls
  // `then`. Each move passes the Trash guard (OrvSafety::forTrash). Ignored while a move runs.
  void trashSelected(std::function<void()> then = nullptr);
  // What a question about moving the selection names, fixed as it is asked: the nodes and what
  // each path held then. Its move acts on those alone, whatever the selection or the disk became
  // while the question was open, and moves only what each path still holds.
  struct Question {
    std::vector<NodePtr> nodes;
    std::vector<Road::Listed> listed;
  };
  Question ask() const;
  void trash(const Question& question, std::function<void()> then = nullptr);
  bool moving() const { return moving_; }
  // What another road (a cleanup screen, the automatic cleanup, Quick Clean) removed leaves the
  // tree as a move made here does, and what was put back from the Trash is measured and hangs in
  // the tree again; what only changed inside a folder waits for the next scan. The message of the
  // last move, which has what moved waiting in the Trash, goes once something of it is put back or
  // anything leaves a Trash folder it went into.
  void follow(const Removals::Change& change);
  // Why the node can't be moved to the Trash, for the user; absent when the guard accepts it
  // (always for the samples of a demonstration run, which never reach the disk).
  static std::optional<Failure> trashRefusal(const FSNode& node);

  Signal changed;

 private:
  struct Ticker;

  template <class T>
  void assign(T& field, T value, const char* name);
  void begin(const std::string& path);
  void tick(const DiskScanner::Progress& progress, double elapsed);
  void publish(long items, double elapsed, bool cancelled, NodePtr tree,
               std::optional<Snapshots::Comparison> comparison);
  void moved(const std::vector<NodePtr>& kept, const Road::Result& result, const std::function<void()>& then);
  void detach(const NodePtr& node);
  void dropDetached();
  void reorderAbove(const NodePtr& folder);
  void comeBack(const std::string& path);

  NodePtr root_;
  NodePtr current_;
  bool scanning_ = false;
  long items_ = 0;
  ByteCount bytes_ = 0;
  std::string currentPath_;
  double elapsed_ = 0;
  std::set<NodePtr> selection_;
  long rev_ = 0;
  std::optional<std::string> message_;
  // Where the move the message tells of took its items from, and the Trash folders they went into.
  std::set<std::string> movedFrom_;
  std::set<std::string> movedInto_;
  std::vector<ScanChange> changes_;
  std::optional<TimePoint> changesSince_;
  bool showChanges_ = false;
  std::shared_ptr<DiskScanner> scanner_;
  bool realSpace_ = false;
  bool moving_ = false;
  bool samples_ = false;  // the tree is a demonstration run's samples, which no move touches
  Seams seams_;
  // The scan and its ticks report back through it; its end cancels a scan still running.
  LifeToken life_;
};

}  // namespace orvane
