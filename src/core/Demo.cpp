#include "core/Demo.h"

#include <cstdlib>
#include <mutex>

namespace orvane::Demo {

namespace {

std::mutex seamLock;
Seams installed;

Seams current() {
  std::lock_guard guard(seamLock);
  return installed;
}

}  // namespace

bool on() {
  static const bool value = std::getenv("ORVANE_DEMO") != nullptr;
  return value;
}

std::string refusal() { return "Demonstration mode (ORVANE_DEMO is set) changes nothing on disk."; }

void setSeams(Seams seams) {
  std::lock_guard guard(seamLock);
  installed = std::move(seams);
}

NodePtr sampleTree() {
  auto seams = current();
  if (seams.lensTree) return seams.lensTree();
  auto empty = std::make_shared<FSNode>("/Users/quill", true, 0, 0);
  empty->itemCount = 1;
  return empty;
}

std::optional<Snapshots::Comparison> sampleChanges() {
  auto seams = current();
  if (!seams.changes) return std::nullopt;
  return seams.changes();
}

}  // namespace orvane::Demo
