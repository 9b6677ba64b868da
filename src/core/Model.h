#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DiskScanner.h"
#include "core/Outcome.h"
#include "core/Removals.h"
#include "core/Signal.h"
#include "platform/Failure.h"
#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane {

struct Badge {
  enum class Tone { info, ok, warn, danger };
  std::string text;
  Tone tone = Tone::info;
  bool operator==(const Badge&) const = default;
};

// What removing an item does. Build one with the named constructors.
struct OrvAction {
  enum class Kind { removePaths, trash, admin, custom, commands };
  using Callback = std::function<std::optional<Failure>()>;

  Kind kind = Kind::removePaths;
  std::vector<std::string> paths;                  // removePaths, trash
  // removePaths, trash: what each path held when the action was made, which providers do while
  // listing (absent where nothing was there). Only that goes: whatever has taken a path's name
  // since, or appeared where nothing was, is left. Empty for an action made without a listing.
  std::vector<std::optional<platform::Identity>> listed;
  std::vector<std::string> adminArgv;              // admin: one argument vector, never a shell string
  // admin: the paths the command removes; where Orvane is already root the command runs confined
  // to them (Shell::runConfined). A command that names none removes no files.
  std::vector<std::string> adminRemoves;
  Callback callback;                               // custom
  // commands: executable path first. custom: what the closure runs, when it runs a command, for
  // plans to show; the closure alone decides whether it runs.
  std::vector<std::vector<std::string>> commands;
  // commands, custom: the paths the tool is expected to remove from this disk. They are checked
  // afterwards, and whatever is still there is deleted through the removal guard, so the bytes
  // reported are the bytes that left the disk (a counting closure checks its own paths). Only
  // what `named` says each held when the item was listed goes: list every one of them there.
  std::vector<std::string> frees;
  // commands: the folders the commands name (where git starts, the worktree it removes) and what
  // each held when the item was listed: a command runs only while they hold it (Shell::run).
  // counting: what each path its closure acts on held when listed (the closure keeps its own copy
  // to act by), so that a list can tell the item from another that took its name (`listing`).
  std::vector<platform::ListedPath> named;
  // commands, custom: the folders a tool compacts or prunes in place (git gc packs .git). What it
  // frees is what they lost, measured before and after, as a delete counts what left the disk; the
  // item's own figure stays an estimate. Ignored where `frees` is given.
  std::vector<std::string> shrinks;
  // custom: the work reads and changes only the item's own files, never another item's, and
  // depends on no other item's effect, so a run may do it beside the other items.
  bool independent = false;
  // Its failure names the item already, as the guarded delete's does ("Couldn't delete cache: …"):
  // the message that tells it puts no name of its own before it. removePaths, and a counting
  // closure that wraps such a delete, say so.
  bool failureNamesItem = false;
  // removePaths of one path: what its sentences call the item where the path's last component
  // alone wouldn't tell which it is; empty: that component, as a delete's message names it
  // ("Couldn't delete node_modules: …", a project's item too).
  std::string called;

  // custom, when the closure can tell what it freed (it wraps another action's outcome)
  std::function<Road::Outcome()> counted;

  // Both take what each path holds now as what was listed (`listed`): make them while listing.
  static OrvAction removePaths(std::vector<std::string> paths);
  static OrvAction trash(std::vector<std::string> paths);
  // The same of paths as a list took them earlier (Road::listing).
  static OrvAction removeListed(const std::vector<platform::ListedPath>& listed);
  static OrvAction trashListed(const std::vector<platform::ListedPath>& listed);
  static OrvAction admin(std::vector<std::string> argv, std::vector<std::string> removes = {});
  // Why administrator work can't even be asked for here: not root, and no pkexec of the system's
  // to ask for the password (the same words an admin action fails with); absent when it can.
  static std::optional<Failure> administratorUnavailable();
  static OrvAction custom(Callback callback);
  static OrvAction counting(std::function<Road::Outcome()> body);
  static OrvAction run(std::vector<std::vector<std::string>> commands);
  // Does nothing and succeeds: the action of demonstration samples, the only kind that runs in
  // demonstration mode.
  static OrvAction nothing();

  bool touchesNothing() const { return kind == Kind::custom && !callback && !counted; }

  // What the action was listed as: each path it removes or moves with what that held then, and
  // each of `named`. Empty for an action that names nothing on disk (a tool's, by the tool's own
  // name for the item).
  std::vector<platform::ListedPath> listing() const;

  // Performs the action on the calling thread: absent unless it was left, else a user-facing message.
  std::optional<Failure> perform() const;
  // Performs it through the road's gate (refused in demonstration mode unless it touches nothing;
  // a closure that throws leaves it), for whoever performs an action off the road.
  Road::Outcome execute() const;
  // Performs it without the gate: for the road, whose every item's work passes the gate already.
  Road::Outcome act() const;
};

// A text that tells a time relative to now ("Last commit " "5 seconds ago" " · ~/src/app"): the
// words around it and the date, so a screen that shows it can tell it afresh as time passes.
struct DatedText {
  std::string before;
  TimePoint date;
  std::string after;

  std::string at(TimePoint now) const;  // with the time told from `now`, as `ago` tells it
  bool operator==(const DatedText&) const = default;
};

// How `OrvItem::measured` makes its item. Whatever its action takes as listed is taken before its
// figures are measured, so that a measure of what took the path's name meanwhile is never
// offered as the listed item's: a list that hands `usage` hands `listed` with it, taken before it
// measured (ProviderKit::listedAndMeasured), or an action it made before it measured.
struct Measuring {
  // What the path held when the list found it, taken before `usage` was measured; absent: taken as
  // the item is made, before it is measured.
  std::optional<platform::ListedPath> listed;
  // Its figures, where the list measured its paths already (all at once); absent: measured as the
  // item is made.
  std::optional<DiskScanner::Usage> usage;
  // Its action, where the list made its own (a tool's, the delete of a folder's contents) as it
  // listed the path; absent: it removes the path, or moves it to the Trash with `toTrash`.
  std::optional<OrvAction> action;
  bool toTrash = false;

  // A file's figures as a listing took them when it listed it (one statx of its entry), with what
  // the path holds now as listed where that is still the file the listing measured (its device
  // and inode); else what it holds now is taken as nothing listed, which the action leaves.
  static Measuring ofEntry(const std::string& path, std::uint64_t device, std::uint64_t inode, DiskScanner::Usage usage);
};

struct OrvExtraAction {
  std::string label;
  OrvAction action;
};

struct OrvItem {
  std::string id;
  std::string name;
  std::string detail;
  std::optional<ByteCount> size;
  std::optional<ByteCount> freeable;
  std::vector<Badge> badges;
  bool selected = false;
  OrvAction action;
  std::vector<OrvExtraAction> extra;
  std::optional<std::string> revealPath;
  std::optional<std::string> restoreHint;
  // How the history records it where the screen's category and the revealPath (else the name)
  // aren't how the user knew it: an item of the Trash, under where it came from.
  std::optional<std::string> historyCategory;
  std::optional<std::string> historyName;
  std::optional<std::string> warning;
  // Why its work doesn't run as it was listed ("git gc isn't run: …"), said on its row itself: on a
  // line under it in the command line's table, ahead of its detail in the window, whole in the
  // tooltip over its text.
  std::optional<std::string> note;
  // When the detail tells a time: the same line with its date, which the screens tell again from
  // the current moment while they show it. `detail` is the line as it read when listed.
  std::optional<DatedText> datedDetail;

  // The item of what `path` holds now, made as every list makes one from a path it found: its id
  // and revealed path are the path, its figures what du counts (the allocated size, and what
  // removing it frees), and its action removes it, or moves it to the Trash, only while the path
  // holds what it held when listed. That identity is taken before the measure (by the list, where
  // it measured: Measuring), so whatever takes the name while a large folder is measured isn't
  // what goes.
  static OrvItem measured(const std::string& path, std::string name, const Measuring& how = {});

  // Sets both: the detail as it reads now, and its dated form.
  void setDatedDetail(DatedText text);
  std::string detailAt(TimePoint now) const { return datedDetail ? datedDetail->at(now) : detail; }
};

// One group of a cleanup screen. Observed fields notify `changed` with their name.
class OrvGroup {
 public:
  OrvGroup(std::string id, std::string title, std::string subtitle, std::string icon,
           std::vector<Badge> badges, std::vector<OrvItem> items, std::optional<TimePoint> lastActive,
           std::optional<std::string> note);

  const std::string id;
  const std::string title;
  const std::string subtitle;
  const std::string icon;
  const std::optional<TimePoint> lastActive;

  const std::vector<Badge>& badges() const { return badges_; }
  const std::vector<OrvItem>& items() const { return items_; }
  std::vector<OrvItem>& mutableItems() { return items_; }  // providers, while building
  const std::optional<std::string>& note() const { return note_; }

  void setItems(std::vector<OrvItem> items);  // always notifies

  ByteCount total() const;  // sum of freeable, absent counting 0

  // Everything listed lies in the Trash (Smart Clean's Trash category): the Trash's own figure
  // counts it too, so a sum across screens takes it from one of them only. Set while building.
  bool inTrash = false;
  // When the subtitle tells a time (a project's last activity): the subtitle with its date, set
  // while building, which the screens tell again from the current moment.
  std::optional<DatedText> datedSubtitle;
  std::string subtitleAt(TimePoint now) const { return datedSubtitle ? datedSubtitle->at(now) : subtitle; }

  Signal changed;

 private:
  std::vector<Badge> badges_;
  std::vector<OrvItem> items_;
  std::optional<std::string> note_;
};

using GroupPtr = std::shared_ptr<OrvGroup>;

template <class... Args>
GroupPtr makeGroup(Args&&... args) {
  return std::make_shared<OrvGroup>(std::forward<Args>(args)...);
}

struct ProviderResult {
  std::vector<GroupPtr> groups;
  std::optional<std::string> note;
  // Folders whose gaining an item raises the screen's figure even while nothing it lists lies in
  // them (the Trash folders of a screen that lists the Trash, empty until something is moved there).
  std::vector<std::string> watched;
  // What kept the screen from looking, in a few words for a summary ("Docker isn't running"): an
  // empty list then says nothing of what there is to clean. Absent when it looked.
  std::optional<Failure> unchecked;
};

using Provider = std::function<ProviderResult()>;

// Sum of freeable over items, absent counting 0.
ByteCount freeableTotal(const std::vector<OrvItem>& items);

// Whether a run may do the items' work at once: each deletes its own paths or is independent.
bool mayRunTogether(const std::vector<OrvItem>& items);

// Whether `later`, listed again under the id of `earlier`, is the item `earlier` was: each acts on
// the same paths, each of which held the same file or folder (platform::Identity) in both
// listings. An item that took the name of one listed before (another program deleted it and made
// another) is not; nor is one whose identity couldn't be taken, in either listing. Two items whose
// actions name nothing on disk are told apart by their ids alone.
bool sameListed(const OrvItem& earlier, const OrvItem& later);

// What performing the item changed on disk, for the open screens.
Removals::Change changeOf(const OrvItem& item, const Road::Outcome& outcome);

}  // namespace orvane
