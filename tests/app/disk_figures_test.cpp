#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <map>
#include <sstream>

#include <QApplication>
#include <QLabel>
#include <nlohmann/json.hpp>

#include "app/DiskBar.h"
#include "app/DiskBarFigures.h"
#include "cli/CLI.h"
#include "core/DiskUsage.h"
#include "fixtures/Copies.h"
#include "fixtures/Ext4Volume.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Volume.h"
#include "screens/overview/OverviewRowTexts.h"
#include "screens/overview/StorageHeadline.h"
#include "screens/overview/StorageSegments.h"
#include "support/QtApp.h"
#include "ui/Services.h"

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

// What the window shows of the disk in a process whose home is where its environment says: the
// disk bar of the sidebar and the tray panel (its volume's name and caption) and the dashboard's
// headline, from the reading the window and the tray take (Services::disk), as JSON.
const Role windowDisk{"window-disk", [](const Words&) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char program[] = "orvane";
  static char* argv[] = {program, nullptr};
  QApplication application(argc, argv);
  const DiskInfo disk = Services::real()->disk();
  DiskBar bar(disk);
  const auto* name = bar.findChild<QLabel*>("volumeName");
  screens::StorageHeadline headline;
  headline.setDisk(disk);
  const nlohmann::json shown = {{"name", name ? name->text().toStdString() : ""},
                                {"caption", bar.caption().toStdString()},
                                {"used", bar.figures().used},
                                {"free", headline.freeText().toStdString()},
                                {"usedLine", screens::usedText(disk).toStdString()}};
  std::printf("%s\n", shown.dump().c_str());
  return 0;
}};

// The window's figures are those of the volume that holds the home, as df gives them, and its disk
// bar names that volume by its mount point (no label names it): for a home on a volume of its own,
// and for one reached through a link to it.
TEST(DiskFigures, TheWindowShowsTheVolumeThatHoldsTheHome) {
  TempDir dir;
  Ext4Volume volume(dir / "mnt", {.megabytes = 128, .reservedPercent = 5});
  if (!volume.available()) GTEST_SKIP() << volume.why();
  allocateFile(volume / "me/data.bin", 40 * 1024 * 1024);
  ::symlink((volume / "me").c_str(), (dir / "home-link").c_str());
  ::sync();
  const DfLine expected = df(volume.path());
  const std::string mountPoint = platform::resolvedPath(volume.path()).value_or(volume.path());
  for (const std::string& home : {volume / "me", dir / "home-link"}) {
    // Orvane's own folders lie off the volume, so that nothing it makes changes the figures.
    const CopyRun run = runCopy(windowDisk, {},
                                {.environment = {{"HOME", home},
                                                 {"XDG_CONFIG_HOME", dir / "config"},
                                                 {"XDG_DATA_HOME", dir / "data"},
                                                 {"XDG_CACHE_HOME", dir / "cache"},
                                                 {"XDG_STATE_HOME", dir / "state"},
                                                 {"ORVANE_DEMO", std::nullopt}}});
    ASSERT_TRUE(run.exitedWith(0)) << home;
    const auto shown = nlohmann::json::parse(run.out);
    EXPECT_EQ(shown["name"], mountPoint) << home;
    EXPECT_EQ(shown["caption"], byteFormatter(expected.available) + " free of " + byteFormatter(expected.size)) << home;
    EXPECT_EQ(shown["used"], expected.used) << home;
    EXPECT_EQ(shown["free"], byteFormatter(expected.available)) << home;
    EXPECT_EQ(shown["usedLine"], byteFormatter(expected.used) + " of " + byteFormatter(expected.size) + " used") << home;
  }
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
