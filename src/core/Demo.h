#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/DiskScanner.h"
#include "core/Snapshots.h"

namespace orvane::Demo {

// True when ORVANE_DEMO is in the environment (any value), read once per process. It chooses the
// process's disk (Disk::current), which code below the faces asks instead of this.
bool on();

// The made-up home folder the sample Darur Adur tree and its changes lie in.
inline constexpr const char* sampleHome = "/home/quill";

// Why a removal was refused: demonstration runs show samples and never change the disk.
std::string refusal();

// The start-up volume the samples are made for: 128.4 GB free of 994.66 GB.
DiskInfo sampleDisk();

// The samples core shows in demonstration mode. Core can't reach the demonstration data (it sits
// above core), so the data hands its builders down once at start-up; until then the Darur Adur
// tree is an empty sample home and there are no changes.
struct SampleBuilders {
  std::function<NodePtr()> lensTree;
  std::function<Snapshots::Comparison()> changes;
};
void installSamples(SampleBuilders builders);

NodePtr sampleTree();                                  // a new tree on every call
std::optional<Snapshots::Comparison> sampleChanges();  // absent until installed

}  // namespace orvane::Demo
