#include "screens/trash/TrashTexts.h"

#include <QLocale>

#include "platform/Format.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "providers/developer/ProviderKit.h"

namespace orvane::TrashTexts {

namespace {
QString bytes(ByteCount count) { return QString::fromStdString(byteFormatter(count)); }
QString grouped(std::size_t count) { return QLocale().toString(static_cast<qulonglong>(count)); }
}  // namespace

QString caption(std::size_t count, bool sizing) {
  return "in the Trash · " + grouped(count) + " items" + (sizing ? " · measuring…" : "");
}

QString deleteTitle(std::size_t count) {
  return "Delete " + QString::number(count) + (count == 1 ? " item" : " items") + " immediately?";
}

QString emptyTitle(std::size_t count, ByteCount total) {
  return "Empty the Trash (" + QString::number(count) + " items, " + bytes(total) + ")?";
}

QString finderTitle() {
  return QString::fromStdString("Empty the whole Trash with " + platform::facilityNames().finder + "?");
}

QString finderMessage() {
  const auto& names = platform::facilityNames();
  QString finder = QString::fromStdString(names.finder);
  if (!finder.isEmpty()) finder[0] = finder[0].toUpper();
  return finder + " can delete apps " + QString::fromStdString(names.os) +
         " protects. It empties everything in the Trash and may ask for your password.";
}

QString originLine(const TrashItem& item, const std::string& home) {
  if (!item.origin) return "Original location unknown";
  return "From " + QString::fromStdString(ProviderKit::displayPath(platform::parentPath(*item.origin), home));
}

QString totalsLine(std::size_t count, ByteCount total, bool sizing) {
  return grouped(count) + " items · " + bytes(total) + (sizing ? " so far…" : "");
}

QString selectionSummary(std::size_t count, ByteCount size) { return QString::number(count) + " selected · " + bytes(size); }

QString headerText(int selected, int rows) {
  if (selected >= 1) return QString::number(selected) + " of " + QString::number(rows) + " selected";
  return "Select all " + QString::number(rows);
}

Status statusOf(const StatusInputs& inputs) {
  if (inputs.busy) return Status::progress;
  if (inputs.blocked) return Status::blocked;
  if (inputs.needsAdmin) return Status::needsAdmin;
  if (inputs.message) return Status::message;
  return inputs.loaded ? Status::totals : Status::nothing;
}

std::vector<TrashItem> targets(const TrashItem& row, const std::vector<TrashItem>& selectedItems, bool rowSelected) {
  if (rowSelected) return selectedItems;
  return {row};
}

ByteCount freeable(const std::vector<TrashItem>& items) {
  ByteCount sum = 0;
  for (const auto& item : items) sum += item.freeable.value_or(0);
  return sum;
}

}  // namespace orvane::TrashTexts
