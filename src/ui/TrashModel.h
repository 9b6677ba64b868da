#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/LifeToken.h"
#include "core/Signal.h"
#include "platform/Types.h"
#include "providers/general/TrashActions.h"
#include "providers/general/TrashItem.h"
#include "providers/general/TrashListing.h"

namespace orvane {

// The observable model behind the Trash screen and the dashboard's Trash figure: the screen's state
// (sort, search, selection, what the list shows, a run's progress) and the words of what each run
// did. Listing, measuring and the runs are the provider's (TrashActions), which hands their results
// back on the main thread (MainQueue), where every property is written. `changed` carries the
// name of each property written. The model must outlive nothing: a task that finishes after it is
// gone drops its results.
class TrashModel {
 public:
  enum class Sort { size, date, name };
  static const std::vector<Sort>& allSorts();
  static std::string rawValue(Sort sort);                          // "Size", "Date Deleted", "Name"
  static std::optional<Sort> sortFromRawValue(const std::string& text);

  // What the list shows: the items deleted more than 30 days before `now` when olderOnly, those
  // whose name or origin contains `search` (case-insensitive), sorted stably by `sort`.
  struct View {
    Sort sort = Sort::size;
    std::string search;
    bool olderOnly = false;
  };
  // The positions among `items` of those shown, in the order shown.
  static std::vector<std::uint32_t> arrange(const std::vector<TrashItem>& items, const View& view, TimePoint now);
  // The order of every item of a new listing (`after`) when the rows keep theirs (keptOrder): each
  // item listed again where it stood in `order`, the order of every item of `before`, and what is
  // new after them, sorted by `sort` among itself. An item is listed again when its path holds the
  // same item (its identity) as before: one that took the name of another is new.
  static std::vector<std::uint32_t> keptOrder(const std::vector<TrashItem>& before, const std::vector<std::uint32_t>& order,
                                              const std::vector<TrashItem>& after, Sort sort);

  // How the administrator's delete runs: as OrvAction::admin does unless a test puts its own.
  using Administrator = TrashActions::Administrator;

  using Items = TrashActions::Items;

  // The order of every item of one listing, as positions among them.
  using Order = std::shared_ptr<const std::vector<std::uint32_t>>;

  // The rows the list shows: positions among the items of one listing, which they keep. A row
  // costs its position, not a copy of its item: half a million items are held once.
  class Shown {
   public:
    Shown() : items_(std::make_shared<const std::vector<TrashItem>>()) {}
    Shown(Items items, std::vector<std::uint32_t> rows, Order order = nullptr)
        : items_(std::move(items)), rows_(std::move(rows)), order_(std::move(order)) {}
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const TrashItem& operator[](std::size_t row) const { return (*items_)[rows_[row]]; }

    class Iterator {
     public:
      Iterator(const Shown* shown, std::size_t row) : shown_(shown), row_(row) {}
      const TrashItem& operator*() const { return (*shown_)[row_]; }
      Iterator& operator++() {
        ++row_;
        return *this;
      }
      bool operator==(const Iterator&) const = default;

     private:
      const Shown* shown_;
      std::size_t row_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, rows_.size()}; }
    // Where a reload kept the rows' order, the order of every item they are taken from (the
    // filter picks the rows from it); absent where the rows follow the sort.
    const Order& order() const { return order_; }
    // The items of the listing, for an arrangement of a later listing to find them again in:
    // the model changes only the items of the listing it holds now.
    const std::vector<TrashItem>& listed() const { return *items_; }

   private:
    // The listing the rows are of, kept through the model's one hold for its rows (keepForRows):
    // handed to work off the main thread only once a later listing took its place.
    Items items_;
    std::vector<std::uint32_t> rows_;
    Order order_;
  };
  using ShownRows = std::shared_ptr<const Shown>;

  // `startWork` runs the background work (a thread of its own when empty); tests hold it back.
  explicit TrashModel(LifeToken::Starter startWork = {}, Administrator administrator = {});
  ~TrashModel();
  TrashModel(const TrashModel&) = delete;
  TrashModel& operator=(const TrashModel&) = delete;

  const std::vector<TrashItem>& items() const { return *items_; }
  Items listed() const { return items_; }  // the items, shared rather than copied
  // A tick is on a listed item, not on its name: each selected item by its path, with the identity
  // it was listed with. The file manager gives the next item trashed under a name the same Trash
  // name once the first is gone (and a rename can put any file there): that item isn't ticked.
  using Ticks = std::map<std::string, platform::Identity>;
  // The selected items. Where every item was selected at once (selectAll), and rows were unticked
  // since, the map is only made when asked for: the screen asks isSelected and selectedCount.
  const Ticks& selection() const;
  bool isSelected(const TrashItem& item) const;
  std::size_t selectedCount() const { return whole_ ? items_->size() - unticked_.size() : selection_.size(); }
  bool loading() const { return loading_; }
  bool loaded() const { return loaded_; }
  bool sizing() const { return sizing_; }
  bool busy() const { return busy_; }
  // Which kind of run goes on ("run"), for the words of its progress; none between runs.
  enum class Run { none, deleting, deletingAsAdministrator, emptyingWholeTrash, puttingBack };
  Run run() const { return run_; }
  // How many items the run under way acts on: its progress counts them, but a run of one item
  // counts its folder's parts instead.
  std::size_t runItems() const { return runItems_; }
  int progress() const { return progress_; }
  int progressTotal() const { return progressTotal_; }
  // What the last run did, as data ("message"): the footer words it (TrashTexts::message), as every
  // sentence of the screen is worded in its texts file. Absent before the first run and while one
  // goes. What it tells of the items that need the administrator, or that even the administrator
  // couldn't delete, is worded of needsAdmin() and blocked(), which follow the listing: those that
  // have left the Trash since are no longer counted.
  struct Told {
    enum class Kind { deleted, emptied, deletedAsAdministrator, putBack };
    Kind kind = Kind::deleted;
    // deleted, emptied: what the run left; its items for the administrator are needsAdmin(), and
    // allWent tells whether it left any.
    TrashActions::Deleted deleted;
    bool allWent = true;
    TrashActions::AdminDeleted administrator;  // deletedAsAdministrator
    TrashActions::PutBack back;                // putBack
  };
  const std::shared_ptr<const Told>& told() const { return told_; }
  bool denied() const { return denied_; }
  // Why, when a link on the way stopped the listing (TrashListing::Result::homeUnreached); else empty.
  const std::string& deniedWhy() const { return deniedWhy_; }
  // Where the home Trash lies when a link of the user's takes it elsewhere
  // (TrashListing::Result::homeLinked); told with "loaded".
  const std::optional<std::string>& homeLinked() const { return homeLinked_; }
  // What the last delete left for the administrator's, and what even that couldn't delete, as
  // still listed: an item that has left the Trash since (another program deleted it) is dropped as
  // each listing comes.
  const std::vector<std::string>& needsAdmin() const { return needsAdmin_; }
  const std::vector<std::string>& blocked() const { return blocked_; }
  // What to run in a terminal instead, when the administrator's delete couldn't ask for the password.
  const std::optional<std::string>& adminCommand() const { return adminCommand_; }
  Sort sort() const { return sort_; }
  const std::string& search() const { return search_; }
  bool olderOnly() const { return olderOnly_; }

  void setSelection(Ticks selection);
  // Ticks or unticks `count` rows from `first` (rows of the current listing), changing the
  // selection in place: unticking one row of half a million selected copies no set of their paths.
  void setSelected(const Shown& rows, std::size_t first, std::size_t count, bool on);
  // Selects every listed item without a set of their paths: half a million would hold the window.
  void selectAll();
  // The user's sort: the rows are sorted afresh, also by the sort they follow already where a
  // reload kept them in their order.
  void setSort(Sort sort);
  void setSearch(std::string search);
  void setOlderOnly(bool on);

  // Freeable of all items, unmeasured counting 0; and of the selected ones. Each is kept from one
  // change of the items or the selection to the next: the header and the footer show them after
  // every step of a run, which must not cost a pass over the items.
  ByteCount total() const;
  ByteCount selectedFreeable() const;
  int selectedAmong(const Shown& rows) const;  // how many of `rows` are selected
  // Items looked at by the figures and lists here, added up since the model began: a test counts
  // them to see that a step of a run looks at none, however many are listed and selected.
  std::size_t itemsLookedAt() const { return lookedAt_; }
  std::vector<TrashItem> selectedItems() const;  // in items order
  // The selected items as selectedItems, shared with the model where they are all of them: a run
  // of every item starts without a copy of half a million.
  Items chosen() const;

  // What the list shows: the items filtered by olderOnly and search and sorted by sort, as last
  // arranged. Arranging (a filter and a sort of every item) runs off the main thread
  // whenever the items, the sort, the search or the filter change; "shown" is announced when an
  // arrangement arrives, and arranging() holds while one is on its way. Each listing has its number: rows of an earlier one than listing() may show items
  // no longer listed, which the selection must not take.
  // A listing that a change from elsewhere set off (reload), or a run's end, keeps the order of the
  // rows shown (Shown::order): the items listed again stay where they were, what is new comes at
  // the end, until the user sorts (setSort) or lists again (load).
  const ShownRows& shown() const { return shown_; }
  bool arranging() const { return arranging_; }
  std::uint64_t listing() const { return listing_; }
  std::uint64_t shownListing() const { return shownListing_; }

  // Lists every Trash folder, then measures the folders in the background, publishing sizes in
  // batches at most four times a second. Ignored while a listing or a run is on its way. The rows
  // are sorted afresh: it is the user's.
  void load();
  // Lists again because the Trash changed: as load, but the rows keep their order, and asked for
  // while a listing is on its way, it lists once more when that one is back, which may have read
  // its folder before the change. Many asks meanwhile make one listing.
  void reload();

  // Deletes the items that lie directly inside a Trash folder and are still what the list showed
  // there (see TrashListing::stillListed), clearing immutable attributes where needed; what its
  // permissions kept lands in needsAdmin. `completion` runs on the main thread.
  void deleteItems(std::vector<TrashItem> items, std::function<void()> completion);
  void deleteShared(Items items, std::function<void()> completion);
  // Deletes needsAdmin as administrator (root directly, else pkexec), with one argument vector.
  // Without a way to ask for the password, nothing runs and adminCommand says what would.
  void deleteWithAdmin(std::function<void()> completion);
  // Empties every Trash folder of the items listed (`listed`, as its confirmation named them, else
  // every item listed now), records left without their items included: what reached the Trash
  // since stays, as after Empty Trash. There is no file manager to ask on Linux: Orvane's own
  // delete does it.
  void emptyWholeTrash(std::function<void()> completion, Items listed = nullptr);
  // Moves items back where they came from, never over something that is there now, and marks the
  // history entry of each move to the Trash it undoes, where one surely recorded it.
  // All four take the removal road off the main thread, one at a time, with progress; each is
  // ignored while another runs.
  void putBack(std::vector<TrashItem> chosen);
  void putBackShared(Items chosen);

  Signal changed;

 private:
  // Writes a property and notifies, unless the value is already there.
  template <class T>
  void assign(T& field, T value, const char* name) {
    if (field == value) return;
    field = std::move(value);
    changed.emit(name);
  }
  void setItems(std::vector<TrashItem> items);
  void publish(TrashListing::Result listing);
  // load, keeping the rows' order or not: a reload from elsewhere and the listing at a run's end
  // keep it, so the rows the user aims at don't move.
  void list(bool keepOrder);
  // Keeps the Trash's figure for the dashboard's next start.
  void saveFigure() const;
  void measureFolders();
  void apply(const TrashActions::Sizes& batch);
  // Arranges the items for the list off the main thread; one arrangement at a time, the newest
  // wish taken when it is back.
  void arrangeShown();
  void arranged(ShownRows shown, std::uint64_t listing);
  // What an arrangement made off the main thread starts from.
  struct Arranging {
    View view;
    std::uint64_t listing = 0;
    // The rows shown and their listing, when the rows keep their order: an arrangement of the same
    // listing takes their order, one of a later listing finds its items in theirs.
    ShownRows keptFrom;
    std::uint64_t keptListing = 0;
  };
  static ShownRows arrangeOff(const Items& items, Items kept, const Arranging& how);
  // Makes the hold that the rows of items_ keep it by; rowsKeep is such a hold.
  void keepForRows();
  Items rowsKeep() const;
  // Whether anything but the model and its rows holds items_: a run, or an arrangement reading them.
  bool heldElsewhere() const;
  // Starts a run of `count` items: busy, no message, no progress yet. What the run tells of its
  // progress goes to the progress properties; its end clears busy.
  TrashActions::Progress start(Run run, std::size_t count);
  void ended();
  void tell(Told told);
  // Drops from needsAdmin and blocked what the listing just published no longer holds, and tells
  // "message" again, which is worded of the rest.
  void keepRemedies();
  // What a run holds of the selection at its start: the items a run acted on leave the selection
  // when it ends, in one step where they were the whole selection and it hasn't changed since.
  struct Chosen {
    bool whole = false;
    std::uint64_t changes = 0;
  };
  Chosen chosenNow(const std::vector<TrashItem>& items) const;
  void forget(const std::vector<TrashItem>& items, Chosen chosen);  // drops them from the selection
  bool allSelected() const { return !items_->empty() && selectedCount() == items_->size(); }
  void setNeedsAdmin(std::vector<TrashItem> items);

  // Shared with the runs that act on them as listed, so that starting one copies nothing; changed
  // only in a copy of the model's own while a run holds them.
  std::shared_ptr<std::vector<TrashItem>> items_ = std::make_shared<std::vector<TrashItem>>();
  // The rows' one hold on items_ (see keepForRows): the rows hold this, not items_ itself.
  std::shared_ptr<const Items> rowsKeeper_ = std::make_shared<const Items>(items_);
  // Every item of items_ but those unticked since is selected while whole_ holds; selection_ is
  // then empty until asked for. Each unticked item keeps what it frees, so that what the selection
  // frees is the total less theirs.
  mutable Ticks selection_;
  mutable bool whole_ = false;
  mutable std::map<std::string, ByteCount> unticked_;
  mutable std::optional<ByteCount> total_;             // absent once the items changed
  mutable std::optional<ByteCount> selectedFreeable_;  // absent once items or selection changed
  mutable std::size_t lookedAt_ = 0;
  ShownRows shown_ = std::make_shared<const Shown>();
  bool arranging_ = false;
  bool rearrange_ = false;  // the items or the view changed while an arrangement was on its way
  std::uint64_t listing_ = 0, shownListing_ = 0;  // setItems calls so far; the one shown_ is of
  bool keepOrder_ = false;        // the next listing keeps the rows' order
  std::uint64_t keptListing_ = 0;  // the listing whose rows keep their order, until the user sorts
  // Size batches that came while an arrangement held the items: applied once it is back rather
  // than to a copy of every item made here.
  TrashActions::Sizes heldSizes_;
  std::uint64_t selectionChanges_ = 0;
  bool loading_ = false;
  bool relist_ = false;  // reload was asked for while a listing was on its way
  bool loaded_ = false;
  bool sizing_ = false;
  bool busy_ = false;
  Run run_ = Run::none;
  std::size_t runItems_ = 0;
  int progress_ = 0;
  int progressTotal_ = 0;
  std::shared_ptr<const Told> told_;
  bool denied_ = false;
  std::string deniedWhy_;
  std::optional<std::string> homeLinked_;
  std::vector<std::string> needsAdmin_;
  std::vector<std::string> blocked_;
  std::vector<TrashItem> adminItems_;  // needsAdmin as listed
  std::optional<std::string> adminCommand_;
  Sort sort_ = Sort::size;
  std::string search_;
  bool olderOnly_ = false;

  // Arrangements report back through it, and listings, size batches and runs through the
  // provider: the background work itself touches no member, and what it posts runs only while the
  // model lives.
  LifeToken life_;
  TrashActions actions_;
};

}  // namespace orvane
