#pragma once

#include <string>

#include "core/DiskUsage.h"

namespace orvane {

// What the disk bar draws: the used bytes on a scale of `maximum` (what a user can fill, so the
// bar's share is df's), red past 90 % used.
struct DiskBarFigures {
  ByteCount used = 0;
  ByteCount maximum = 1;
  bool red = false;
  std::string caption;  // "<available> free of <total>"
};

// A volume without figures (total 0) gives an empty bar that is not red; free space larger than
// the total gives used 0.
DiskBarFigures diskBarFigures(DiskInfo disk);

}  // namespace orvane
