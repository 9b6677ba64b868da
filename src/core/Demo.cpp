/*
 * Reads demonstration mode once from the environment and serves the samples: fixed disk figures,
 * and a tree and changes from the installed builders. Without builders, the tree is an empty
 * folder at sampleHome and there are no changes.
 */
#include "core/Demo.h"

#include <cstdlib>

#include "platform/Installed.h"

namespace orvane::Demo {

namespace {

Installed<SampleBuilders>& installed() {
  static Installed<SampleBuilders> samples;
  return samples;
}

}  // namespace

bool on() {
  static const bool value = std::getenv("ORVANE_DEMO") != nullptr;
  return value;
}

std::string refusal() { return "Demonstration mode (ORVANE_DEMO is set) changes nothing on disk."; }

// used is total less free: 994,662,584,320 − 128,400,000,000 = 866,262,584,320.
DiskInfo sampleDisk() { return {.total = 994'662'584'320, .free = 128'400'000'000, .used = 866'262'584'320}; }

void installSamples(SampleBuilders builders) { installed().set(std::move(builders)); }

NodePtr sampleTree() {
  if (auto build = installed().get().lensTree) return build();
  auto empty = std::make_shared<FSNode>(sampleHome, true, 0, 0);
  empty->itemCount = 1;
  return empty;
}

std::optional<Snapshots::Comparison> sampleChanges() {
  if (auto build = installed().get().changes) return build();
  return std::nullopt;
}

}  // namespace orvane::Demo
