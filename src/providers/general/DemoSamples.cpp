#include "providers/general/DemoSamples.h"

#include <mutex>

namespace orvane::DemoSamples {

namespace {

std::mutex lock;
TrashSource trashSource;

TrashSource source() {
  std::lock_guard guard(lock);
  return trashSource;
}

}  // namespace

void setTrash(TrashSource source) {
  std::lock_guard guard(lock);
  trashSource = std::move(source);
}

// The builder runs outside the lock: it is pure, and a slow one must not hold up an install.
std::vector<TrashItem> trash() {
  auto build = source();
  return build ? build() : std::vector<TrashItem>{};
}

}  // namespace orvane::DemoSamples
