#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Done.h"
#include "core/Removals.h"
#include "core/Signal.h"
#include "core/Types.h"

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
  using Callback = std::function<std::optional<std::string>()>;

  Kind kind = Kind::removePaths;
  std::vector<std::string> paths;                  // removePaths, trash
  std::vector<std::string> adminArgv;              // admin: one argument vector, never a shell string
  Callback callback;                               // custom
  std::vector<std::vector<std::string>> commands;  // commands: executable path first
  // commands, custom: the paths the tool is expected to remove from this disk. They are checked
  // afterwards, and whatever is still there is deleted through the removal guard, so the bytes
  // reported are the bytes that left the disk (a counting closure checks its own paths).
  std::vector<std::string> frees;
  // Its failure names the item already, as the guarded delete's does ("Couldn't delete cache: …"):
  // the message that tells it puts no name of its own before it. removePaths, and a counting
  // closure that wraps such a delete, say so.
  bool failureNamesItem = false;

  // custom, when the closure can tell what it freed (it wraps another action's outcome)
  std::function<Road::Done()> counted;

  static OrvAction removePaths(std::vector<std::string> paths);
  static OrvAction trash(std::vector<std::string> paths);
  static OrvAction admin(std::vector<std::string> argv);
  // Why administrator work can't even be asked for here: not root, and no pkexec of the system's
  // to ask for the password (the same words an admin action fails with); absent when it can.
  static std::optional<std::string> administratorUnavailable();
  static OrvAction custom(Callback callback);
  static OrvAction counting(std::function<Road::Done()> body);
  static OrvAction run(std::vector<std::vector<std::string>> commands);
  // Does nothing and succeeds: the action of demonstration samples, the only kind that runs in
  // demonstration mode.
  static OrvAction nothing();

  bool touchesNothing() const { return kind == Kind::custom && !callback && !counted; }

  // Performs the action on the calling thread: absent unless it was left, else a user-facing message.
  std::optional<std::string> perform() const;
  // Performs it through the road's gate (refused in demonstration mode unless it touches nothing;
  // a closure that throws leaves it), for whoever performs an action off the road.
  Road::Done execute() const;
  // Performs it without the gate: for the road, whose every item's work passes the gate already.
  Road::Done act() const;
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
  std::optional<std::string> warning;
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

  void setBadges(std::vector<Badge> badges);
  void setItems(std::vector<OrvItem> items);  // always notifies
  void setNote(std::optional<std::string> note);

  ByteCount total() const;  // sum of freeable, absent counting 0

  // Everything listed lies in the Trash (Smart Clean's Trash category): the Trash's own figure
  // counts it too, so a sum across screens takes it from one of them only. Set while building.
  bool inTrash = false;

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
};

using Provider = std::function<ProviderResult()>;

// Sum of freeable over items, absent counting 0.
ByteCount freeableTotal(const std::vector<OrvItem>& items);

// What performing the item changed on disk, for the open screens.
Removals::Change changeOf(const OrvItem& item, const Road::Done& done);

}  // namespace orvane
