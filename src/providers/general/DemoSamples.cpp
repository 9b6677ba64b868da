#include "providers/general/DemoSamples.h"

#include <mutex>

namespace orvane::DemoSamples {

namespace {

std::mutex lock;
TrashSource trashSource;
HistorySource historySource;

}  // namespace

void setTrash(TrashSource source) {
  std::lock_guard guard(lock);
  trashSource = std::move(source);
}

void setHistory(HistorySource source) {
  std::lock_guard guard(lock);
  historySource = std::move(source);
}

std::vector<TrashItem> trash() {
  std::lock_guard guard(lock);
  return trashSource ? trashSource() : std::vector<TrashItem>{};
}

std::vector<HistoryEntry> history() {
  std::lock_guard guard(lock);
  return historySource ? historySource() : std::vector<HistoryEntry>{};
}

}  // namespace orvane::DemoSamples
