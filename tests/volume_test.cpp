#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "fixtures/Fixtures.h"
#include "fixtures/ScopedMount.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Volume.h"

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

struct DfLine {
  long long size = 0, used = 0, available = 0;
};

DfLine df(const std::string& path) {
  std::istringstream line(sh("df -B1 --output=size,used,avail '" + path + "' | tail -n 1"));
  DfLine figures;
  line >> figures.size >> figures.used >> figures.available;
  return figures;
}

std::string real(const std::string& path) { return platform::resolvedPath(path).value_or(path); }

// A block device of this machine's /dev, for labels that point at it; absent where there is none.
std::optional<std::pair<std::string, dev_t>> someBlockDevice() {
  std::unique_ptr<DIR, int (*)(DIR*)> dev(::opendir("/dev"), &::closedir);
  while (dirent* entry = dev ? ::readdir(dev.get()) : nullptr) {
    const std::string path = std::string("/dev/") + entry->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return std::pair{path, st.st_rdev};
  }
  return std::nullopt;
}

// A volume is called by the label udev links to its device (each "\xHH" of the link's name read
// back), else "Root" when it is mounted on "/", else by its mount point. A link to another device,
// or to something that is no block device, names nothing.
TEST(VolumeName, LabelElseRootElseMountPoint) {
  const auto device = someBlockDevice();
  if (!device) GTEST_SKIP() << "this machine's /dev holds no block device to point a label at";
  const auto [node, number] = *device;
  TempDir dir;
  writeFile(dir / "file", "x");
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> links;  // name in the labels folder → target
    std::string mountPoint;
    dev_t device;
    std::string name;
  };
  const Case cases[] = {
      {"a label", {{"Data", node}}, "/home", number, "Data"},
      {"a label with escaped bytes", {{"My\\x20Disk\\x2fB", node}}, "/", number, "My Disk/B"},
      {"a label cut short after \\x", {{"odd\\x2", node}}, "/", number, "odd\\x2"},
      {"no labels, the root file system", {}, "/", number, "Root"},
      {"no labels, elsewhere", {}, "/srv/data", number, "/srv/data"},
      {"a label of another device", {{"Other", node}}, "/home", number + 1, "/home"},
      {"a label that is no device", {{"Plain", dir / "file"}}, "/", 0, "Root"},
      {"a dangling label", {{"Gone", dir / "missing"}}, "/media/x", number, "/media/x"},
  };
  for (const Case& c : cases) {
    TempDir labels;
    for (const auto& [name, target] : c.links) fs::create_symlink(target, labels / name);
    EXPECT_EQ(platform::volumeName(c.mountPoint, c.device, labels.path()), c.name) << c.label;
  }
  EXPECT_EQ(platform::volumeName("/", number, dir / "no-such-folder"), "Root");
}

// The figures and the name are those of the file system that holds the path: the mount a folder
// lies on (a tmpfs, a bind mount of a folder of it elsewhere), for a path not there yet the
// nearest folder above it, through a link where the link leads. A name is its mount point, as no
// label names these.
TEST(VolumeOfAPath, TheMountThatHoldsIt) {
  TempDir dir;
  makeDirs(dir / "disk");
  makeDirs(dir / "bound");
  ScopedMount disk(dir / "disk");
  if (!disk.available()) GTEST_SKIP() << disk.why();
  makeDirs(dir / "disk/me/code");
  ScopedMount bound(dir / "bound", dir / "disk/me");
  if (!bound.available()) GTEST_SKIP() << bound.why();
  allocateFile(dir / "disk/me/data.bin", 3 * 1024 * 1024);
  fs::create_directory_symlink(dir / "disk/me", dir / "link");
  const std::string mount = real(dir / "disk"), boundMount = real(dir / "bound");
  struct Case {
    std::string path;
    std::string mountPoint;
  };
  const Case cases[] = {
      {dir / "disk", mount},
      {dir / "disk/me", mount},
      {dir / "disk/me/code", mount},
      {dir / "disk/me/not/there/yet", mount},
      {dir / "link", mount},
      {dir / "link/code", mount},
      {dir / "bound/code", boundMount},  // a bind mount shares the device, not the mount
  };
  const DfLine expected = df(mount);
  for (const Case& c : cases) {
    EXPECT_EQ(platform::mountPointOf(c.path), c.mountPoint) << c.path;
    EXPECT_EQ(platform::volumeNameOf(c.path), c.mountPoint) << c.path;
    const auto figures = platform::volumeFigures(c.path);
    ASSERT_TRUE(figures) << c.path;
    EXPECT_EQ(figures->total, expected.size) << c.path;
    EXPECT_EQ(figures->used, expected.used) << c.path;
    EXPECT_EQ(figures->free, expected.available) << c.path;
    EXPECT_EQ(figures->available, figures->free) << c.path;
  }
  EXPECT_EQ(platform::mountPointOf("/"), "/");
  EXPECT_EQ(platform::mountPointOf("relative/path"), "/");
}

// The process's own home and root volumes, named as the texts name them.
TEST(VolumeOfAPath, HomeAndRootVolumesAsTheTextsNameThem) {
  const auto home = platform::homeVolume();
  ASSERT_TRUE(home);
  EXPECT_GT(home->total, 0);
  EXPECT_LE(home->free, home->total);
  EXPECT_EQ(home->name, platform::volumeNameOf(platform::homeDir()));
  EXPECT_EQ(platform::facilityNames().homeVolume, home->name);
  EXPECT_EQ(platform::facilityNames().rootVolume, platform::volumeNameOf("/"));
  EXPECT_FALSE(platform::facilityNames().rootVolume.empty());
}

}  // namespace
}  // namespace orvane
