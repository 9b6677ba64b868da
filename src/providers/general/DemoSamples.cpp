/*
 * Keeps the demonstration Trash builder in a function-local static; trash() returns an empty list
 * while no builder is set.
 */
#include "providers/general/DemoSamples.h"

#include "platform/Installed.h"

namespace orvane::DemoSamples {

namespace {

Installed<TrashSource>& installed() {
  static Installed<TrashSource> source;
  return source;
}

}  // namespace

void setTrash(TrashSource source) { installed().set(std::move(source)); }

std::vector<TrashItem> trash() {
  auto build = installed().get();
  return build ? build() : std::vector<TrashItem>{};
}

}  // namespace orvane::DemoSamples
