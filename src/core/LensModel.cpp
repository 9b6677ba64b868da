#include "core/LensModel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "core/Disk.h"
#include "core/History.h"
#include "core/Model.h"
#include "core/NodePath.h"
#include "core/Road.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane {

namespace {

using Steady = std::chrono::steady_clock;

constexpr ByteCount mebibyte = 1'048'576;  // what the scan keeps as a node of its own

double secondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

}  // namespace

// The progress timer: a thread that asks the main thread for a tick every 0.1 s until it is
// invalidated or the model's end stops it. A tick that was queued before invalidation checks
// `valid` on the main thread, so nothing from the timer lands after the results were published.
struct LensModel::Ticker {
  std::mutex lock;
  std::condition_variable_any wake;
  bool valid = true;

  void invalidate() {
    std::lock_guard guard(lock);
    valid = false;
    wake.notify_all();
  }
  bool isValid() {
    std::lock_guard guard(lock);
    return valid;
  }
  // Sleeps until the next tenth of a second since the last tick was due (a fixed rate: the time the
  // main thread takes to run a tick doesn't stretch the period); false once invalidated or stopped.
  bool sleep(std::stop_token stop) {
    std::unique_lock guard(lock);
    due = std::max(due + std::chrono::milliseconds(100), std::chrono::steady_clock::now());
    wake.wait_until(guard, stop, due, [&] { return !valid; });
    return valid && !stop.stop_requested();
  }
  std::chrono::steady_clock::time_point due = std::chrono::steady_clock::now();
};

LensModel::LensModel(Seams seams) : seams_(std::move(seams)) {}
LensModel::~LensModel() = default;

template <class T>
void LensModel::assign(T& field, T value, const char* name) {
  if (field == value) return;
  field = std::move(value);
  changed.emit(name);
}

void LensModel::setCurrent(NodePtr node) { assign(current_, std::move(node), "current"); }
void LensModel::setSelection(std::set<NodePtr> nodes) { assign(selection_, std::move(nodes), "selection"); }
void LensModel::setShowChanges(bool on) { assign(showChanges_, on, "showChanges"); }
void LensModel::setRealSpace(bool on) { assign(realSpace_, on, "realSpace"); }

void LensModel::scan(const std::string& path) {
  if (scanning_) return;
  if (auto sample = Disk::current()->sampleScan()) {
    // The sample stands in for whatever was asked: no scanner, no timer, no snapshot.
    setSelection({});
    assign(message_, std::optional<std::string>(), "message");
    samples_ = true;
    publish(sample->tree->itemCount, sample->elapsed, false, sample->tree, std::move(sample->changes));
    return;
  }
  samples_ = false;
  scanner_ = std::make_shared<DiskScanner>(path == "/" ? DiskScanner::rootSkips() : std::set<std::string>{});
  begin(path);
}

void LensModel::begin(const std::string& path) {
  assign(scanning_, true, "scanning");
  assign(root_, NodePtr(), "root");
  assign(current_, NodePtr(), "current");
  setSelection({});
  assign(message_, std::optional<std::string>(), "message");
  changes_.clear();
  changed.emit("changes");
  assign(changesSince_, std::optional<TimePoint>(), "changesSince");

  const auto start = Steady::now();
  auto ticker = std::make_shared<Ticker>();
  auto scanner = scanner_;
  // Both threads touch only the scanner and the ticker; `this` is for what they post, which runs
  // while the model lives. The model's end cancels the scan.
  life_.start([=, this](const LifeToken::Handle& life) {
    while (ticker->sleep(life.stopToken())) {
      life.post([=, this] {
        if (ticker->isValid()) tick(scanner->progress(), secondsSince(start));
      });
    }
  });
  life_.start([=, beforeScan = seams_.beforeScan, this](const LifeToken::Handle& life) {
    std::stop_callback cancel(life.stopToken(), [scanner] { scanner->cancel(); });
    if (beforeScan) beforeScan();
    NodePtr tree = scanner->scan(path);
    long items = scanner->progress().items;
    std::optional<Snapshots::Comparison> comparison;
    if (!scanner->cancelled()) comparison = Snapshots::compareAndSave(*tree);
    life.post([=, this] {
      ticker->invalidate();
      // A stop that came after the comparison still discards the tree.
      publish(items, secondsSince(start), scanner->cancelled(), tree, comparison);
    });
  });
}

void LensModel::tick(const DiskScanner::Progress& progress, double elapsed) {
  assign(items_, progress.items, "items");
  assign(bytes_, progress.bytes, "bytes");
  assign(currentPath_, progress.current, "currentPath");
  assign(elapsed_, elapsed, "elapsed");
}

void LensModel::publish(long items, double elapsed, bool cancelled, NodePtr tree,
                        std::optional<Snapshots::Comparison> comparison) {
  assign(items_, items, "items");
  assign(elapsed_, elapsed, "elapsed");
  assign(scanning_, false, "scanning");
  if (cancelled) return;
  assign(root_, tree, "root");
  assign(current_, tree, "current");
  changes_ = comparison ? comparison->changes : std::vector<ScanChange>{};
  changed.emit("changes");
  assign(changesSince_, comparison ? std::optional<TimePoint>(comparison->since) : std::nullopt,
         "changesSince");
}

void LensModel::stop() {
  if (scanner_) scanner_->cancel();
}

void LensModel::reveal(const std::string& path) {
  if (!root_) return;
  const std::string& rootName = root_->name;
  bool inside = path.compare(0, rootName.size(), rootName) == 0;
  NodePtr at = root_;
  for (const auto& part : platform::splitPath(inside ? path.substr(rootName.size()) : path)) {
    NodePtr next;
    for (const auto& child : at->children) {
      if (child->isDir && child->name == part) {
        next = child;
        break;
      }
    }
    if (!next) break;
    at = std::move(next);
  }
  setCurrent(at);
}

ByteCount LensModel::selectedSize() const {
  ByteCount sum = 0;
  for (const auto& node : outermost(selection_)) sum += realSpace_ ? node->freeable : node->size;
  return sum;
}

LensModel::Question LensModel::ask() const {
  Question question;
  for (const auto& node : outermost(selection_)) {
    question.nodes.push_back(node);
    const std::string path = nodePath(*node);
    question.listed.push_back(samples_ ? Road::Listed{path, std::nullopt} : Road::listing(path));
  }
  return question;
}

void LensModel::trashSelected(std::function<void()> then) { trash(ask(), std::move(then)); }

void LensModel::trash(const Question& question, std::function<void()> then) {
  if (moving_) return;
  std::vector<NodePtr> kept = question.nodes;

  // A scan of "/" lists system files too: each move takes the removal road's guarded move to the
  // Trash, which counts what really moved, and only while its path holds what it held when the
  // question was asked. The samples of a demonstration run only leave the sample tree.
  Road::Plan plan;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const NodePtr& node = kept[i];
    const Road::Listed& listed = question.listed[i];
    plan.items.push_back({.name = node->name,
                          .work = samples_ ? std::function<Road::Outcome()>() : [listed] { return Road::moveToTrash(listed); },
                          .expected = node->freeable,
                          .record = Road::Record{"Darur Adur", listed.path, "In the Trash until it's emptied", {listed.path}}});
  }
  // The rename is quick, but measuring what moved reads the whole folder (a second for a few
  // hundred thousand files): the road runs off the main thread, as the other faces run theirs, and
  // the tree shrinks once it is done.
  assign(moving_, true, "moving");
  life_.run([plan = std::move(plan)] { return Road::run(plan); },
            [this, kept = std::move(kept), then = std::move(then)](Road::Result result) {
              movedFrom_.clear();
              movedInto_.clear();
              for (const Road::Outcome& outcome : result.items)
                if (outcome.moved) {
                  movedFrom_.insert(outcome.change.gone.begin(), outcome.change.gone.end());
                  movedInto_.insert(outcome.change.changed.begin(), outcome.change.changed.end());
                }
              moved(kept, result, then);
            });
}

// What stayed is told as the cleanup screens tell it: each with its reason, in the road's words.
void LensModel::moved(const std::vector<NodePtr>& kept, const Road::Result& result, const std::function<void()>& then) {
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (result.items[i].state != Road::Outcome::State::left) detach(kept[i]);  // moved, or gone already
  setSelection({});
  dropDetached();
  assign(rev_, rev_ + 1, "rev");
  const std::string text = joinedSentences(
      {History::withUnwritten("Moved to Trash (frees " + byteFormatter(result.bytes) +
                                  " once the Trash is emptied in Smart Clean).",
                              result.unwritten),
       Road::aftermath(result)});
  assign(message_, std::optional<std::string>(text), "message");
  assign(moving_, false, "moving");
  if (then) then();
}

// What was put back from the Trash is measured off the main thread and hangs in the tree again,
// where its folder still is; the figures of every folder above it grow by it.
void LensModel::comeBack(const std::string& path) {
  if (path == root_->name || !nodeAt(root_, platform::parentPath(path))) return;
  life_.run(
      [path] {
        NodePtr node;
        auto entry = platform::entryAt(path);
        if (entry && entry->isDir) {
          node = DiskScanner().scan(path);
        } else if (entry) {
          const auto usage = DiskScanner::usage(path);
          node = std::make_shared<FSNode>(path, false, usage.size, usage.freeable);
          node->itemCount = 1;
        }
        if (node) node->name = platform::lastComponent(path);
        return node;
      },
      [this, path, tree = root_](NodePtr node) {
        if (!node || root_ != tree) return;  // gone meanwhile, or another scan came
        NodePtr folder = nodeAt(root_, platform::parentPath(path));
        if (!folder || !folder->isDir) return;  // its folder is folded or not in the tree
        for (const auto& child : folder->children)
          if (child->name == node->name) return;  // there already
        node->parent = folder;
        if (node->size >= mebibyte) {
          auto at = std::find_if(folder->children.begin(), folder->children.end(),
                                 [&](const NodePtr& child) { return child->size < node->size; });
          folder->children.insert(at, node);
        } else {
          ++folder->smallCount;
          folder->smallBytes += node->size;
        }
        for (NodePtr at = folder; at; at = at->parent.lock()) {
          at->size += node->size;
          at->freeable += node->freeable;
          at->itemCount += node->itemCount;
        }
        reorderAbove(folder);
        assign(rev_, rev_ + 1, "rev");
      });
}

void LensModel::follow(const Removals::Change& change) {
  const bool back = std::any_of(change.back.begin(), change.back.end(),
                                [&](const std::string& path) { return movedFrom_.count(path) > 0; });
  const bool left = std::any_of(change.gone.begin(), change.gone.end(),
                                [&](const std::string& path) { return movedInto_.count(platform::parentPath(path)) > 0; });
  if (back || left) {
    // Emptied, deleted or put back: the change doesn't say which of what left that Trash folder
    // was this move's, and what the message has waiting there may be there no more.
    movedFrom_.clear();
    movedInto_.clear();
    assign(message_, std::optional<std::string>(), "message");
  }
  if (!root_) return;
  for (const auto& path : change.back) comeBack(path);
  bool dropped = false;
  for (const auto& path : change.gone) {
    NodePtr node = nodeAt(root_, path);
    if (!node || node == root_) continue;
    detach(node);
    dropped = true;
  }
  if (!dropped) return;
  dropDetached();
  assign(rev_, rev_ + 1, "rev");
}

// What hangs off the tree no longer is neither shown nor selected.
void LensModel::dropDetached() {
  if (!root_) return;
  auto attached = [&](const NodePtr& node) {
    for (NodePtr at = node; at; at = at->parent.lock()) {
      if (at == root_) return true;
      auto parent = at->parent.lock();
      if (!parent || std::find(parent->children.begin(), parent->children.end(), at) == parent->children.end())
        return false;
    }
    return false;
  };
  if (!attached(current_)) setCurrent(root_);
  std::set<NodePtr> kept;
  for (const auto& node : selection_)
    if (attached(node)) kept.insert(node);
  if (kept.size() != selection_.size()) setSelection(std::move(kept));
}

std::optional<Failure> LensModel::trashRefusal(const FSNode& node) {
  return Disk::current()->trashRefusal(nodePath(node));
}

// A node already taken off (a move made here, then announced to every screen) is not taken twice.
void LensModel::detach(const NodePtr& node) {
  auto parent = node->parent.lock();
  if (!parent) return;
  auto& siblings = parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), node);
  if (at == siblings.end()) return;
  siblings.erase(at);
  for (NodePtr above = parent; above; above = above->parent.lock()) {
    above->size -= node->size;
    above->freeable -= node->freeable;
    above->itemCount -= node->itemCount;
  }
  reorderAbove(parent);
}

// The scan keeps every folder's children largest first; a folder that shrank or grew moves to its
// place among its siblings, and so does every folder above it, so the list and the treemap never
// show a 52 MB folder above 180 MB ones.
void LensModel::reorderAbove(const NodePtr& folder) {
  for (NodePtr at = folder, parent = folder->parent.lock(); parent; at = parent, parent = parent->parent.lock()) {
    auto& siblings = parent->children;
    auto found = std::find(siblings.begin(), siblings.end(), at);
    if (found == siblings.end()) return;  // hangs off the tree no longer
    siblings.erase(found);
    auto place = std::find_if(siblings.begin(), siblings.end(), [&](const NodePtr& other) { return other->size < at->size; });
    siblings.insert(place, at);
  }
}

}  // namespace orvane
