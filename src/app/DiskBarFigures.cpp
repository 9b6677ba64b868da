#include "app/DiskBarFigures.h"

#include <algorithm>

#include "platform/Format.h"

namespace orvane {

DiskBarFigures diskBarFigures(DiskInfo disk) {
  DiskBarFigures figures;
  figures.used = std::max<ByteCount>(disk.total - disk.free, 0);
  figures.maximum = std::max<ByteCount>(disk.total, 1);
  figures.red = static_cast<double>(figures.used) / static_cast<double>(figures.maximum) > 0.9;
  figures.caption = byteFormatter(disk.free) + " free of " + byteFormatter(disk.total);
  return figures;
}

}  // namespace orvane
