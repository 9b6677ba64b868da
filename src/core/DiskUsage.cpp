/*
 * Clamps a volume's figures at zero and derives the filled share that every face shows.
 */
#include "core/DiskUsage.h"

#include <algorithm>

namespace orvane {

DiskUsage diskUsage(const DiskInfo& disk) {
  // Without a used figure, used is total less free: total 100, free 30 gives 70.
  DiskUsage usage{.total = std::max<ByteCount>(disk.total, 0),
                  .used = std::max<ByteCount>(disk.used.value_or(disk.total - disk.free), 0),
                  .available = std::max<ByteCount>(disk.free, 0)};
  const ByteCount fillable = usage.fillable();
  // Used 70 and available 20 give 70 ÷ 90 ≈ 0.78.
  usage.share = fillable < 1 ? 0 : static_cast<double>(usage.used) / static_cast<double>(fillable);
  return usage;
}

}  // namespace orvane
