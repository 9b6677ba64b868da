#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <sstream>

#include "app/DiskBar.h"
#include "app/DiskBarFigures.h"
#include "cli/CLI.h"
#include "core/DiskUsage.h"
#include "fixtures/Ext4Volume.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "platform/Volume.h"
#include "screens/overview/OverviewRowTexts.h"
#include "screens/overview/StorageHeadline.h"
#include "screens/overview/StorageSegments.h"
#include "support/QtApp.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

struct DfLine {
  long long size = 0, used = 0, available = 0;
  int percent = 0;
};

DfLine df(const std::string& path) {
  std::istringstream line(sh("df -B1 --output=size,used,avail,pcent '" + path + "' | tail -n 1"));
  DfLine figures;
  std::string percent;
  line >> figures.size >> figures.used >> figures.available >> percent;
  figures.percent = std::stoi(percent);
  return figures;
}

// df rounds its percentage up.
int dfPercent(double share) { return static_cast<int>(std::ceil(share * 100)); }

}  // namespace

// On a volume nothing else writes to, with 5 % of its blocks kept for root, every face shows df's
// figures: the command line's status, the dashboard's headline and bar, the sidebar's and the tray
// panel's disk bar. Reading used as total − available would count the reserve as used.
TEST(DiskFigures, EveryFaceAgreesWithDfWhereBlocksAreReserved) {
  TempDir dir;
  Ext4Volume volume(dir / "mnt", {.megabytes = 128, .reservedPercent = 5});
  if (!volume.available()) GTEST_SKIP() << volume.why();
  allocateFile(volume / "data.bin", 40 * 1024 * 1024);
  ::sync();

  const auto figures = platform::volumeFigures(volume.path());
  ASSERT_TRUE(figures);
  const DiskInfo disk = DiskInfo::from(*figures);
  const DfLine expected = df(volume.path());
  ASSERT_GT(expected.size - expected.used - expected.available, 0) << "the reserve is real here";

  const DiskUsage usage = diskUsage(disk);
  EXPECT_EQ(usage.total, expected.size);
  EXPECT_EQ(usage.used, expected.used);
  EXPECT_EQ(usage.available, expected.available);
  EXPECT_EQ(dfPercent(usage.share), expected.percent);

  const CLI::StatusFigures status = CLI::statusFigures(figures, {});
  EXPECT_EQ(status.used, expected.used);
  EXPECT_EQ(dfPercent(status.percent / 100), expected.percent);

  EXPECT_EQ(screens::usedText(disk).toStdString(),
            byteFormatter(expected.used) + " of " + byteFormatter(expected.size) + " used");
  screens::StorageHeadline headline;
  headline.setDisk(disk);
  EXPECT_EQ(headline.freeText().toStdString(), byteFormatter(expected.available));
  const auto segments = screens::storageSegments({}, disk, Qt::gray);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments.back().bytes, expected.used);

  // The sidebar and the tray panel draw the same bar.
  DiskBar bar(disk);
  EXPECT_EQ(bar.figures().used, expected.used);
  EXPECT_EQ(dfPercent(double(bar.figures().used) / double(bar.figures().maximum)), expected.percent);
  EXPECT_EQ(bar.caption().toStdString(),
            byteFormatter(expected.available) + " free of " + byteFormatter(expected.size));
}

// Without a used figure from the file system, used is what isn't free; figures out of range never
// go below 0, and a volume with nothing to fill reads 0 %, not a division by zero.
TEST(DiskFigures, UsageCases) {
  struct Case {
    DiskInfo disk;
    ByteCount used, available;
    double share;
  };
  const Case cases[] = {
      {{.total = 1000, .free = 300, .used = 650}, 650, 300, 650.0 / 950},  // 50 reserved
      {{.total = 1000, .free = 300}, 700, 300, 0.7},                       // no figure: total − free
      {{.total = 1000, .free = 0, .used = 950}, 950, 0, 1.0},              // only the reserve is left
      {{.total = 100, .free = 200}, 0, 200, 0.0},                          // more free than total
      {{.total = 0, .free = 0}, 0, 0, 0.0},                                // no figures at all
      {{.total = 1000, .free = -5, .used = -1}, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    const DiskUsage usage = diskUsage(c.disk);
    EXPECT_EQ(usage.used, c.used) << c.disk.total << " " << c.disk.free;
    EXPECT_EQ(usage.available, c.available) << c.disk.total << " " << c.disk.free;
    EXPECT_DOUBLE_EQ(usage.share, c.share) << c.disk.total << " " << c.disk.free;
  }
}
