#include "providers/general/TrashModel.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <utility>

#include "core/Discard.h"
#include "core/Disk.h"
#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "core/ScanCache.h"
#include "providers/general/CanonicalText.h"
#include "providers/general/DemoSamples.h"
#include "providers/general/TrashListing.h"
#include "platform/Text.h"

namespace orvane {

namespace {

using Batch = std::map<std::string, std::pair<ByteCount, ByteCount>>;

constexpr auto olderThan = std::chrono::seconds(2'592'000);  // 30 days
constexpr auto batchInterval = std::chrono::milliseconds(250);

// Case-insensitive form for matching and ordering: decomposed, so "É" folds to "e" plus a mark.
std::string folded(const std::string& text) {
  return lowercased(CanonicalText::decomposed(text));
}

bool contains(const std::string& text, const std::string& foldedNeedle) {
  return folded(text).find(foldedNeedle) != std::string::npos;
}

// The order a file manager shows names in: case-insensitive, digit runs by their value.
int naturalCompare(const std::string& a, const std::string& b) {
  std::string x = folded(a), y = folded(b);
  std::size_t i = 0, j = 0;
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < x.size() && j < y.size()) {
    if (digit(x[i]) && digit(y[j])) {
      std::size_t si = i, sj = j;
      while (si < x.size() && x[si] == '0') ++si;
      while (sj < y.size() && y[sj] == '0') ++sj;
      std::size_t ei = si, ej = sj;
      while (ei < x.size() && digit(x[ei])) ++ei;
      while (ej < y.size() && digit(y[ej])) ++ej;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      if (int c = x.compare(si, ei - si, y, sj, ej - sj)) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    if (x[i] != y[j]) return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (x.size() - i == y.size() - j) return 0;
  return x.size() - i < y.size() - j ? -1 : 1;
}

}  // namespace

const std::vector<TrashModel::Sort>& TrashModel::allSorts() {
  static const std::vector<Sort> sorts = {Sort::size, Sort::date, Sort::name};
  return sorts;
}

std::string TrashModel::rawValue(Sort sort) {
  switch (sort) {
    case Sort::size: return "Size";
    case Sort::date: return "Date Deleted";
    case Sort::name: return "Name";
  }
  return "Size";
}

std::optional<TrashModel::Sort> TrashModel::sortFromRawValue(const std::string& text) {
  for (Sort sort : allSorts())
    if (rawValue(sort) == text) return sort;
  return std::nullopt;
}

TrashModel::TrashModel(LifeToken::Starter startWork, Administrator administrator)
    : administrator_(std::move(administrator)), life_(std::move(startWork)) {}
TrashModel::~TrashModel() = default;

void TrashModel::setItems(std::vector<TrashItem> items) {
  selection();  // a whole selection is of the items it was made for, not of the new ones
  auto old = std::exchange(items_, std::make_shared<std::vector<TrashItem>>(std::move(items)));
  const std::size_t count = old->size();
  discard(std::move(old), count);
  ++listing_;
  total_.reset();
  selectedFreeable_.reset();
  changed.emit("items");
  arrangeShown();
}

void TrashModel::arrangeShown() {
  if (arranging_) {
    rearrange_ = true;
    return;
  }
  rearrange_ = false;
  // The worker lets go of the items before it answers: once the answer is here the model holds
  // them alone again, and a size batch changes them in place.
  life_.run(
      [items = Items(items_), view = View{sort_, search_, olderOnly_}, listing = listing_]() mutable {
        Items shown = std::make_shared<const std::vector<TrashItem>>(TrashModel::arrange(*items, view, Clock::now()));
        items.reset();
        return std::make_pair(std::move(shown), listing);
      },
      [this](std::pair<Items, std::uint64_t> done) { arranged(std::move(done.first), done.second); });
  assign(arranging_, true, "arranging");
}

void TrashModel::arranged(Items shown, std::uint64_t listing) {
  auto old = std::exchange(shown_, std::move(shown));
  shownListing_ = listing;
  assign(arranging_, false, "arranging");
  changed.emit("shown");
  const std::size_t count = old->size();
  discard(std::move(old), count);
  if (!heldSizes_.empty()) {
    apply(std::exchange(heldSizes_, {}));  // arranges again itself
    if (!sizing_ && !denied_) saveFigure();
  }
  if (rearrange_) arrangeShown();
}

const std::set<std::string>& TrashModel::selection() const {
  if (whole_) {
    lookedAt_ += items_->size();
    for (const auto& item : *items_)
      if (!unticked_.count(item.path)) selection_.insert(item.path);
    whole_ = false;
    unticked_.clear();
  }
  return selection_;
}

void TrashModel::selectAll() {
  if ((whole_ && unticked_.empty()) || items_->empty()) return;
  if (!whole_ && selection_.size() == items_->size()) return;  // already all of them
  selection_.clear();
  unticked_.clear();
  whole_ = true;
  selectedFreeable_.reset();
  ++selectionChanges_;
  changed.emit("selection");
}

void TrashModel::setSelection(std::set<std::string> selection) {
  if (whole_) {
    whole_ = false;
    unticked_.clear();
    selection_.clear();
    selectedFreeable_.reset();
    ++selectionChanges_;
    selection_ = std::move(selection);
    changed.emit("selection");
    return;
  }
  if (selection == selection_) return;
  selectedFreeable_.reset();
  ++selectionChanges_;
  assign(selection_, std::move(selection), "selection");
}
void TrashModel::setSelected(std::span<const TrashItem> items, bool on) {
  bool changedAny = false;
  for (const auto& item : items) {
    if (whole_ && on) changedAny = unticked_.erase(item.path) > 0 || changedAny;
    else if (whole_) changedAny = unticked_.emplace(item.path, item.freeable.value_or(0)).second || changedAny;
    else if (on) changedAny = selection_.insert(item.path).second || changedAny;
    else changedAny = selection_.erase(item.path) > 0 || changedAny;
  }
  if (!changedAny) return;
  selectedFreeable_.reset();
  ++selectionChanges_;
  changed.emit("selection");
}

void TrashModel::setSort(Sort sort) {
  if (sort == sort_) return;
  assign(sort_, sort, "sort");
  arrangeShown();
}
void TrashModel::setSearch(std::string search) {
  if (search == search_) return;
  assign(search_, std::move(search), "search");
  arrangeShown();
}
void TrashModel::setOlderOnly(bool on) {
  if (on == olderOnly_) return;
  assign(olderOnly_, on, "olderOnly");
  arrangeShown();
}

// The selection holds only listed items (a listing keeps what is still listed), so a selection as
// large as the list is all of it: selecting everything costs no pass over the items.
ByteCount TrashModel::selectedFreeable() const {
  if (selectedFreeable_) return *selectedFreeable_;
  if (allSelected()) return *(selectedFreeable_ = total());
  if (whole_) {
    ByteCount sum = total();
    for (const auto& [path, freeable] : unticked_) sum -= freeable;
    return *(selectedFreeable_ = std::max<ByteCount>(sum, 0));
  }
  ByteCount sum = 0;
  if (selectedCount() > 0) {
    lookedAt_ += items_->size();
    for (const auto& item : *items_)
      if (selection_.count(item.path)) sum += item.freeable.value_or(0);
  }
  selectedFreeable_ = sum;
  return sum;
}

ByteCount TrashModel::total() const {
  if (total_) return *total_;
  lookedAt_ += items_->size();
  ByteCount sum = 0;
  for (const auto& item : *items_) sum += item.freeable.value_or(0);
  total_ = sum;
  return sum;
}

int TrashModel::selectedAmong(const std::vector<TrashItem>& items) const {
  if (selectedCount() == 0) return 0;
  if (allSelected()) return static_cast<int>(items.size());
  // As many as listed are every item listed: the selection holds only listed items.
  if (items.size() == items_->size()) return static_cast<int>(selectedCount());
  lookedAt_ += items.size();
  int count = 0;
  for (const auto& item : items) count += isSelected(item.path) ? 1 : 0;
  return count;
}

std::vector<TrashItem> TrashModel::arrange(std::vector<TrashItem> items, const View& view, TimePoint now) {
  std::vector<TrashItem> shown;
  const auto cutoff = now - olderThan;
  const std::string needle = folded(view.search);
  for (auto& item : items) {
    if (view.olderOnly && !(item.trashed && *item.trashed < cutoff)) continue;
    const bool matches = view.search.empty() || contains(item.name, needle) || (item.origin && contains(*item.origin, needle));
    if (!matches) continue;
    shown.push_back(std::move(item));
  }
  auto order = [&view](const TrashItem& a, const TrashItem& b) {
    switch (view.sort) {
      case Sort::size: return a.freeable.value_or(-1) > b.freeable.value_or(-1);
      case Sort::date: return a.trashed.value_or(TimePoint::min()) > b.trashed.value_or(TimePoint::min());
      case Sort::name: return naturalCompare(a.name, b.name) < 0;
    }
    return false;
  };
  std::stable_sort(shown.begin(), shown.end(), order);
  return shown;
}

// In the order the Trash folders hold them, hidden ones included: what is done with them (a Put
// Back, a delete, a confirmation that counts them) doesn't depend on the order, and sorting half a
// million items would hold the window.
std::vector<TrashItem> TrashModel::selectedItems() const {
  if (!allSelected()) return *chosen();
  lookedAt_ += items_->size();
  return *items_;
}

TrashModel::Items TrashModel::chosen() const {
  if (allSelected()) return items_;
  lookedAt_ += items_->size();
  std::vector<TrashItem> chosen;
  for (const auto& item : *items_)
    if (isSelected(item.path)) chosen.push_back(item);
  return std::make_shared<const std::vector<TrashItem>>(std::move(chosen));
}

void TrashModel::load() {
  // A run lists again when it ends. A listing that came back before its end (the window follows
  // each run's removals) would find its whole selection still made and make a set of every path.
  if (loading_ || busy_) return;
  if (Disk::current()->showsSamples()) {
    setItems(DemoSamples::trash());
    deniedWhy_.clear();
    homeLinked_.reset();
    assign(denied_, false, "denied");
    assign(loaded_, true, "loaded");
    saveFigure();
    return;
  }
  assign(loading_, true, "loading");
  life_.run([] { return TrashListing::read(); }, [this](TrashListing::Result listing) {
    publish(std::move(listing));
    // Measuring what is already out of date is work thrown away: the next listing measures.
    if (std::exchange(relist_, false)) return load();
    measureFolders();
  });
}

void TrashModel::reload() {
  if (loading_ && !busy_) relist_ = true;
  else load();
}

void TrashModel::saveFigure() const { ScanCache::save("trash", total(), static_cast<long>(items_->size())); }

void TrashModel::publish(TrashListing::Result listing) {
  setItems(std::move(listing.items));
  // Told with "denied" and "loaded", which the screen watches.
  deniedWhy_ = std::move(listing.homeUnreached);
  homeLinked_ = std::move(listing.homeLinked);
  assign(denied_, listing.homeDenied, "denied");
  std::set<std::string> kept;
  if (!selection_.empty())
    for (const auto& item : *items_)
      if (selection_.count(item.path)) kept.insert(item.path);
  setSelection(std::move(kept));
  assign(loading_, false, "loading");
  assign(loaded_, true, "loaded");
}

// Starts on the main thread; the measuring runs in its own background task, whose batches and
// final step come back through the main queue.
void TrashModel::measureFolders() {
  assign(sizing_, true, "sizing");
  std::vector<std::string> folders;
  for (const auto& item : *items_)
    if (item.isDir && !item.size) folders.push_back(item.path);
  life_.start([this, folders = std::move(folders)](const LifeToken::Handle& life) {
    std::mutex lock;
    Batch pending;
    auto lastFlush = std::chrono::steady_clock::now();
    parallelFor(folders.size(), [&](std::size_t i) {
      auto usage = DiskScanner::usage(folders[i]);
      Batch taken;
      {
        std::lock_guard guard(lock);
        pending[folders[i]] = {usage.size, usage.freeable};
        auto now = std::chrono::steady_clock::now();
        if (now - lastFlush > batchInterval) {
          taken.swap(pending);
          lastFlush = now;
        }
      }
      if (!taken.empty()) life.post([this, taken] { apply(taken); });
    });
    life.post([this, rest = std::move(pending)] {
      apply(rest);
      assign(sizing_, false, "sizing");
      if (!denied_) saveFigure();
    });
  });
}

void TrashModel::apply(const Batch& batch) {
  if (batch.empty()) return;
  if (arranging_ && items_.use_count() > 1) {
    for (const auto& [path, sizes] : batch) heldSizes_[path] = sizes;
    return;
  }
  // A run may hold the items as they were listed: they are changed in a copy of their own then.
  if (items_.use_count() > 1) items_ = std::make_shared<std::vector<TrashItem>>(*items_);
  bool changedAny = false;
  for (auto& item : *items_) {
    auto found = batch.find(item.path);
    if (found == batch.end()) continue;
    total_.reset();
    selectedFreeable_.reset();
    item.size = found->second.first;
    item.freeable = found->second.second;
    if (auto unticked = unticked_.find(item.path); unticked != unticked_.end()) unticked->second = found->second.second;
    changedAny = true;
    changed.emit("items");
  }
  if (changedAny) arrangeShown();
}

}  // namespace orvane
