#include "core/Model.h"
#include "platform/Format.h"
#include "providers/general/TrashModel.h"

namespace orvane {

// In demonstration mode the Trash screen shows samples whose paths are made up inside the real
// home folder. Its operations report on those samples and reload, which brings the same samples
// back; no path is looked at, deleted, moved or recorded.

namespace {

std::string itemsText(std::size_t count) { return std::to_string(count) + (count == 1 ? " item" : " items"); }

}  // namespace

void TrashModel::deleteSamples(const std::vector<TrashItem>& items, std::function<void()> completion) {
  if (items.empty() || busy_) return;
  ByteCount freed = 0;
  for (const auto& item : items) freed += item.freeable.value_or(0);
  finishOnSamples(items, "Deleted " + itemsText(items.size()) + ", freed about " + byteFormatter(freed) + ".",
                  std::move(completion));
}

void TrashModel::emptySamples(std::function<void()> completion) {
  if (busy_) return;
  finishOnSamples(items_, "Emptied the Trash.", std::move(completion));
}

void TrashModel::putBackSamples(const std::vector<TrashItem>& items) {
  finishOnSamples(items, "Put back " + itemsText(items.size()) + ".", nullptr);
}

void TrashModel::finishOnSamples(const std::vector<TrashItem>& items, std::string message,
                                 std::function<void()> completion) {
  assign(needsAdmin_, std::vector<std::string>(), "needsAdmin");
  assign(message_, std::optional<std::string>(std::move(message)), "message");
  auto kept = selection_;
  for (const auto& item : items) kept.erase(item.path);
  assign(selection_, std::move(kept), "selection");
  load();
  if (completion) completion();
}

}  // namespace orvane
