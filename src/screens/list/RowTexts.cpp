/*
 * Turns model values into the texts of group and item rows: the size column and its tooltip,
 * detail lines with the home folder shortened to ~/, and the group's check box state from how many
 * of its items are selected.
 */
#include "screens/list/RowTexts.h"

#include "platform/Format.h"
#include "ui/design/PlainText.h"
#include "ui/design/RangeSelection.h"

namespace orvane::screens::RowTexts {

namespace {
QString sized(ByteCount bytes) { return QString::fromStdString(byteFormatter(bytes)); }
}  // namespace

SizeText sizeText(const std::optional<ByteCount>& size, const std::optional<ByteCount>& freeable) {
  if (!freeable) return {"—", false};
  // An item of 5 GB that frees 0 reads "shared"; when the size is 0 or unknown, a freeable 0 is
  // printed as bytes.
  if (*freeable == 0 && size && *size > 0) return {"shared", true};
  return {sized(*freeable), false};
}

QString sizeTooltip(const std::optional<ByteCount>& size, const std::optional<ByteCount>& freeable) {
  if (!size) return {};
  return "Takes " + sized(*size) + " · frees " + sized(freeable.value_or(0)) +
         " (data shared with clones or hard links isn't freed)";
}

QString detailText(const std::string& detail, const std::string& home) {
  // An empty home would make "/" the pattern and put ~/ for every slash, so nothing is replaced.
  if (home.empty()) return shownName(detail);
  const std::string from = home + "/";
  std::string text = detail;
  // The search resumes right after the inserted "~/", so replaced text isn't scanned again: with
  // home /h, "/h/a and /h/b" becomes "~/a and ~/b", while a bare "/h" stays.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 2))
    text.replace(at, from.size(), "~/");
  return shownName(text);
}

QString itemDetailText(const OrvItem& item, TimePoint now, const std::string& home) {
  const std::string detail = item.detailAt(now);
  if (!item.note) return detailText(detail, home);
  return detailText(detail.empty() ? *item.note : *item.note + " · " + detail, home);
}

GroupCheck groupCheck(const std::vector<OrvItem>& items) {
  int on = 0;
  for (const auto& item : items) on += item.selected ? 1 : 0;
  return groupCheck(on, static_cast<int>(items.size()));
}

GroupCheck groupCheck(int selected, int count) {
  GroupCheck check;
  check.enabled = count > 0;
  check.accent = selected >= 1;
  const auto tick = RangeSelection::tickOf(selected, count);
  check.state = tick == RangeSelection::Tick::all    ? GroupCheck::State::all
                : tick == RangeSelection::Tick::some ? GroupCheck::State::some
                                                     : GroupCheck::State::none;
  check.symbol = RangeSelection::symbolOf(tick);
  return check;
}

bool groupToggleTarget(const GroupCheck& check) { return check.state != GroupCheck::State::all; }

std::optional<QString> groupBodyNote(const OrvGroup& group) {
  if (group.note()) return shownName(*group.note());
  if (group.items().empty()) return QString("Nothing to clean here.");
  return std::nullopt;
}

}  // namespace orvane::screens::RowTexts
