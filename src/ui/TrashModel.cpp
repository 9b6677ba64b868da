#include "ui/TrashModel.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/Discard.h"
#include "core/Disk.h"
#include "core/History.h"
#include "core/KeptOrder.h"
#include "core/Road.h"
#include "core/ScanCache.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "providers/general/CanonicalText.h"
#include "providers/general/DemoSamples.h"
#include "providers/general/TrashListing.h"
#include "platform/Text.h"

namespace orvane {

namespace {

using Batch = TrashActions::Sizes;

constexpr auto olderThan = std::chrono::seconds(2'592'000);  // 30 days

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
    : life_(startWork), actions_(std::move(startWork), std::move(administrator)) {}
TrashModel::~TrashModel() = default;

void TrashModel::setItems(std::vector<TrashItem> items) {
  selection();  // a whole selection is of the items it was made for, not of the new ones
  auto old = std::exchange(items_, std::make_shared<std::vector<TrashItem>>(std::move(items)));
  keepForRows();
  const std::size_t count = old->size();
  discard(std::move(old), count);
  ++listing_;
  // A listing that keeps the rows' order (a reload from elsewhere, a run's end) is arranged as the
  // rows shown now stand, until the user sorts; any other is sorted afresh.
  keptListing_ = std::exchange(keepOrder_, false) ? listing_ : 0;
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
  // The worker reads the items through a hold of its own, which it lets go of before it answers:
  // once the answer is here the model and its rows hold them alone again, and a size batch changes
  // them in place. The rows keep their listing through `kept`, which a new listing doesn't free.
  // Rows kept in their order hand the worker theirs: their order, or, of an earlier listing, their
  // items, which no size batch changes any more.
  Arranging how{.view = View{sort_, search_, olderOnly_}, .listing = listing_};
  if (keptListing_ == listing_) {
    how.keptFrom = shown_;
    how.keptListing = shownListing_;
  }
  life_.run(
      [items = Items(items_), kept = rowsKeep(), how = std::move(how)]() mutable {
        auto shown = arrangeOff(items, std::move(kept), how);
        items.reset();
        how.keptFrom.reset();
        return std::make_pair(std::move(shown), how.listing);
      },
      [this](std::pair<ShownRows, std::uint64_t> done) { arranged(std::move(done.first), done.second); });
  assign(arranging_, true, "arranging");
}

// One hold on the items for every row of theirs: the rows count as one holder however many
// arrangements of the same listing are alive, so the model can tell whether work off the main
// thread holds them.
void TrashModel::keepForRows() { rowsKeeper_ = std::make_shared<const Items>(items_); }

TrashModel::Items TrashModel::rowsKeep() const { return Items(rowsKeeper_, rowsKeeper_->get()); }

bool TrashModel::heldElsewhere() const { return items_.use_count() > 2; }

void TrashModel::arranged(ShownRows shown, std::uint64_t listing) {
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

const TrashModel::Ticks& TrashModel::selection() const {
  if (whole_) {
    lookedAt_ += items_->size();
    for (const auto& item : *items_)
      if (!unticked_.count(item.path)) selection_.emplace(item.path, item.identity);
    whole_ = false;
    unticked_.clear();
  }
  return selection_;
}

// While every item is selected (whole_), the items asked about are those listed now: the screen
// ticks rows of the listing shown alone, and a new listing ends a whole selection (setItems).
bool TrashModel::isSelected(const TrashItem& item) const {
  if (whole_) return !unticked_.count(item.path);
  const auto found = selection_.find(item.path);
  return found != selection_.end() && found->second == item.identity;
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

void TrashModel::setSelection(Ticks selection) {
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
void TrashModel::setSelected(const Shown& rows, std::size_t first, std::size_t count, bool on) {
  bool changedAny = false;
  for (std::size_t row = first; row < first + count && row < rows.size(); ++row) {
    const TrashItem& item = rows[row];
    if (whole_ && on) {
      changedAny = unticked_.erase(item.path) > 0 || changedAny;
    } else if (whole_) {
      changedAny = unticked_.emplace(item.path, item.freeable.value_or(0)).second || changedAny;
    } else if (isSelected(item) != on) {
      if (on) selection_.insert_or_assign(item.path, item.identity);
      else selection_.erase(item.path);
      changedAny = true;
    }
  }
  if (!changedAny) return;
  selectedFreeable_.reset();
  ++selectionChanges_;
  changed.emit("selection");
}

void TrashModel::setSort(Sort sort) {
  if (sort == sort_ && keptListing_ != listing_) return;
  keptListing_ = 0;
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
      if (isSelected(item)) sum += item.freeable.value_or(0);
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

int TrashModel::selectedAmong(const Shown& rows) const {
  if (selectedCount() == 0) return 0;
  if (allSelected()) return static_cast<int>(rows.size());
  // As many as listed are every item listed: the selection holds only listed items.
  if (rows.size() == items_->size()) return static_cast<int>(selectedCount());
  lookedAt_ += rows.size();
  int count = 0;
  for (const auto& item : rows) count += isSelected(item) ? 1 : 0;
  return count;
}

namespace {

// The positions among `items` of those the view lets through (its filter and search), in the
// order of `from` (every position, in turn, when absent).
std::vector<std::uint32_t> picked(const std::vector<TrashItem>& items, const TrashModel::View& view, TimePoint now,
                                  const std::vector<std::uint32_t>* from = nullptr) {
  std::vector<std::uint32_t> shown;
  const auto cutoff = now - olderThan;
  const std::string needle = folded(view.search);
  const std::size_t count = from ? from->size() : items.size();
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t i = from ? (*from)[k] : static_cast<std::uint32_t>(k);
    const TrashItem& item = items[i];
    if (view.olderOnly && !(item.trashed && *item.trashed < cutoff)) continue;
    const bool matches = view.search.empty() || contains(item.name, needle) || (item.origin && contains(*item.origin, needle));
    if (!matches) continue;
    shown.push_back(i);
  }
  return shown;
}

// Sorts positions among `items` stably by `sort`.
void sortRows(std::vector<std::uint32_t>& rows, const std::vector<TrashItem>& items, TrashModel::Sort sort) {
  using Sort = TrashModel::Sort;
  auto order = [sort, &items](std::uint32_t x, std::uint32_t y) {
    const TrashItem& a = items[x];
    const TrashItem& b = items[y];
    switch (sort) {
      case Sort::size: return a.freeable.value_or(-1) > b.freeable.value_or(-1);
      case Sort::date: return a.trashed.value_or(TimePoint::min()) > b.trashed.value_or(TimePoint::min());
      case Sort::name: return naturalCompare(a.name, b.name) < 0;
    }
    return false;
  };
  std::stable_sort(rows.begin(), rows.end(), order);
}

}  // namespace

std::vector<std::uint32_t> TrashModel::arrange(const std::vector<TrashItem>& items, const View& view, TimePoint now) {
  std::vector<std::uint32_t> shown = picked(items, view, now);
  sortRows(shown, items, view.sort);
  return shown;
}

std::vector<std::uint32_t> TrashModel::keptOrder(const std::vector<TrashItem>& before,
                                                 const std::vector<std::uint32_t>& order,
                                                 const std::vector<TrashItem>& after, Sort sort) {
  std::vector<std::uint32_t> sorted(after.size());
  std::iota(sorted.begin(), sorted.end(), std::uint32_t{0});
  sortRows(sorted, after, sort);  // what is new comes in this order
  std::vector<std::string_view> was, now;
  was.reserve(order.size());
  now.reserve(sorted.size());
  for (std::uint32_t i : order) was.push_back(before[i].path);
  for (std::uint32_t i : sorted) now.push_back(after[i].path);
  const auto kept = orvane::keptOrder(was, now, [&](std::size_t b, std::size_t a) {
    return before[order[b]].identity == after[sorted[a]].identity;
  });
  std::vector<std::uint32_t> positions;
  positions.reserve(kept.size());
  for (std::size_t k : kept) positions.push_back(sorted[k]);
  return positions;
}

TrashModel::ShownRows TrashModel::arrangeOff(const Items& items, Items kept, const Arranging& how) {
  const TimePoint now = Clock::now();
  Order order;
  if (const Shown* before = how.keptFrom.get()) {
    if (how.keptListing == how.listing) {
      order = before->order();
    } else if (items->empty()) {
      order = std::make_shared<const std::vector<std::uint32_t>>();
    } else {
      const auto& listed = before->listed();
      order = std::make_shared<const std::vector<std::uint32_t>>(
          keptOrder(listed, before->order() ? *before->order() : arrange(listed, {.sort = how.view.sort}, now), *items,
                    how.view.sort));
    }
  }
  auto rows = order ? picked(*items, how.view, now, order.get()) : arrange(*items, how.view, now);
  return std::make_shared<const Shown>(std::move(kept), std::move(rows), std::move(order));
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
    if (isSelected(item)) chosen.push_back(item);
  return std::make_shared<const std::vector<TrashItem>>(std::move(chosen));
}

void TrashModel::load() { list(false); }

void TrashModel::list(bool keepOrder) {
  // A run lists again when it ends. A listing that came back before its end (the window follows
  // each run's removals) would find its whole selection still made and make a set of every path.
  if (loading_ || busy_) return;
  keepOrder_ = keepOrder;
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
  actions_.list([this](TrashListing::Result listing) {
    publish(std::move(listing));
    // Measuring what is already out of date is work thrown away: the next listing measures.
    if (std::exchange(relist_, false)) return list(true);
    measureFolders();
  });
}

void TrashModel::reload() {
  if (loading_ && !busy_) relist_ = true;
  else list(true);
}

void TrashModel::saveFigure() const { ScanCache::save("trash", total(), static_cast<long>(items_->size())); }

void TrashModel::publish(TrashListing::Result listing) {
  setItems(std::move(listing.items));
  keepRemedies();
  // Told with "denied" and "loaded", which the screen watches.
  deniedWhy_ = std::move(listing.homeUnreached);
  homeLinked_ = std::move(listing.homeLinked);
  assign(denied_, listing.homeDenied, "denied");
  // A tick stays on what it was put on: an item that took a ticked item's name since is new.
  Ticks kept;
  if (!selection_.empty())
    for (const auto& item : *items_)
      if (isSelected(item)) kept.emplace(item.path, item.identity);
  setSelection(std::move(kept));
  assign(loading_, false, "loading");
  assign(loaded_, true, "loaded");
}

// The provider measures off the main thread and hands the sizes back here in batches.
void TrashModel::measureFolders() {
  assign(sizing_, true, "sizing");
  std::vector<std::string> folders;
  for (const auto& item : *items_)
    if (item.isDir && !item.size) folders.push_back(item.path);
  actions_.measure(
      std::move(folders), [this](const Batch& batch) { apply(batch); },
      [this] {
        assign(sizing_, false, "sizing");
        if (!denied_) saveFigure();
      });
}

void TrashModel::apply(const Batch& batch) {
  if (batch.empty()) return;
  if (arranging_ && heldElsewhere()) {
    for (const auto& [path, sizes] : batch) heldSizes_[path] = sizes;
    return;
  }
  // A run may hold the items as they were listed: they are changed in a copy of their own then,
  // which the rows arranged next keep.
  if (heldElsewhere()) {
    items_ = std::make_shared<std::vector<TrashItem>>(*items_);
    keepForRows();
  }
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
