#pragma once

#include "core/DiskScanner.h"

namespace orvane {

// A volume's figures as every face shows them (the command line's status, the dashboard, the
// sidebar and the tray), which are df's. The blocks a file system keeps for root are neither used
// nor available, so used + available can fall short of the total, and the share is what a user
// can fill that is filled: used ÷ (used + available). A volume whose free space is all reserved
// reads full.
struct DiskUsage {
  ByteCount total = 0;
  ByteCount used = 0;       // never below 0
  ByteCount available = 0;  // never below 0
  double share = 0;         // 0 … 1; 0 when nothing can be filled at all
  ByteCount fillable() const { return used + available; }
};

DiskUsage diskUsage(const DiskInfo& disk);

}  // namespace orvane
