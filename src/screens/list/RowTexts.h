#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/Model.h"

// What the group and item rows show, decided from the model's values alone.
namespace orvane::screens::RowTexts {

// An item's size column: "—" when nothing was measured, "shared" (in the secondary colour) when the
// item occupies space but frees none, else the freeable bytes.
struct SizeText {
  QString text;
  bool secondary = false;
  bool operator==(const SizeText&) const = default;
};
SizeText sizeText(const std::optional<ByteCount>& size, const std::optional<ByteCount>& freeable);

// The size column's hover text; empty (none shown) when the size is unknown.
QString sizeTooltip(const std::optional<ByteCount>& size, const std::optional<ByteCount>& freeable);

// The detail line with every "<home>/" written "~/".
QString detailText(const std::string& detail, const std::string& home);
// An item's second line: its note first (why its work doesn't run), then its detail as read now,
// in detailText's form.
QString itemDetailText(const OrvItem& item, TimePoint now, const std::string& home);

// The group's three-state box: all, some or none of its items selected. An empty group's box is
// neither, and invisible.
struct GroupCheck {
  enum class State { none, some, all };
  State state = State::none;
  std::string symbol;  // "checkmark.square.fill", "minus.square.fill" or "square"
  bool accent = false; // drawn in the accent colour while anything is selected
  bool enabled = false;  // false (and invisible) for an empty group
  bool operator==(const GroupCheck&) const = default;
};
GroupCheck groupCheck(const std::vector<OrvItem>& items);
GroupCheck groupCheck(int selected, int count);
// What a click on the group's box sets every item to: off when all were on, else on.
bool groupToggleTarget(const GroupCheck& check);

// The body line of a group above its items: its note, "Nothing to clean here." when it is empty,
// else none.
std::optional<QString> groupBodyNote(const OrvGroup& group);

}  // namespace orvane::screens::RowTexts
