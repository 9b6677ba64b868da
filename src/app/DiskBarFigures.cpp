/*
 * Derives the bar's figures from diskUsage: used bytes, a scale of at least 1 so the meter never
 * divides by zero, and red above 90 % used.
 */
#include "app/DiskBarFigures.h"

#include <algorithm>

#include "platform/Format.h"

namespace orvane {

DiskBarFigures diskBarFigures(DiskInfo disk) {
  const DiskUsage usage = diskUsage(disk);
  DiskBarFigures figures;
  figures.used = usage.used;
  figures.maximum = std::max<ByteCount>(usage.fillable(), 1);
  figures.red = usage.share > 0.9;
  figures.caption = byteFormatter(usage.available) + " free of " + byteFormatter(usage.total);
  return figures;
}

}  // namespace orvane
