// Where the system is told to mount disks (fstab, systemd's mount and automount units), and which
// configured mount points have no file system on them now: the folder a disk away leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>

#include "fixtures/Fixtures.h"
#include "fixtures/ScopedMount.h"
#include "platform/Mounts.h"

namespace orvane {
namespace {

using testing::TempDir;
using testing::writeFile;

// An fstab, two unit folders (the first hides a name in the second) and a mount table, all in a
// fresh folder.
struct MountFixture {
  TempDir root{"orvane-mounts"};
  const std::string home = root / "home";
  platform::MountSources sources{.table = root / "mounts", .fstab = root / "fstab",
                                 .unitFolders = {root / "etc-units", root / "lib-units", root / "missing-units"}};

  MountFixture() {
    writeFile(sources.fstab,
              "# <file system> <mount point> <type> <options> <dump> <pass>\n"
              "UUID=11 / ext4 errors=remount-ro 0 1\n"
              "\n"
              "UUID=22 /data ext4 defaults,nofail 0 2\n"
              "UUID=33 " + home + "/ssd ext4 noauto,user 0 0\n"
              "LABEL=photos " + home + "/my\\040disk btrfs defaults 0 0\n"
              "/swapfile none swap sw 0 0\n"
              "tmpfs /scratch tmpfs defaults 0 0\n"
              "proc /proc proc defaults 0 0\n"
              "/data/shared " + home + "/bound none bind 0 0\n"
              "UUID=44 /srv//backup/ ext4 defaults 0 0\n");
    const std::string etc = sources.unitFolders[0], lib = sources.unitFolders[1];
    // Named by Where=, and by its name alone ("-" is "/", "\x2d" a dash).
    writeFile(etc + "/data-media.mount", "[Unit]\nWhere=/nowhere\n[Mount]\nWhat=/dev/sdb1\nWhere=/data/media\n");
    writeFile(lib + "/srv-my\\x2dvolume.mount", "[Mount]\nWhat=/dev/sdc1\nType=ext4\n");
    // Masked in the first folder (a link to /dev/null, an empty file): it mounts nothing.
    writeFile(lib + "/mnt-masked.mount", "[Mount]\nWhat=/dev/sdd1\nWhere=/mnt/masked\n");
    std::filesystem::create_symlink("/dev/null", etc + "/mnt-masked.mount");
    writeFile(lib + "/mnt-empty.mount", "[Mount]\nWhat=/dev/sde1\nWhere=/mnt/empty\n");
    writeFile(etc + "/mnt-empty.mount", "");
    writeFile(lib + "/opt-archive.automount", "[Automount]\nWhere=/opt/archive\n");
    writeFile(lib + "/opt-archive.mount", "[Mount]\nWhat=nas:/archive\nWhere=/opt/archive\nType=nfs\n");
    // Kinds that keep no files, and the automount of one.
    writeFile(lib + "/tmp.mount", "[Mount]\nWhat=tmpfs\nWhere=/tmp\nType=tmpfs\n");
    writeFile(lib + "/proc-sys-fs-binfmt_misc.automount", "[Automount]\nWhere=/proc/sys/fs/binfmt_misc\n");
    writeFile(lib + "/proc-sys-fs-binfmt_misc.mount", "[Mount]\nWhat=binfmt_misc\nType=binfmt_misc\n");
    writeFile(lib + "/data-media.service", "[Service]\nExecStart=/bin/true\n");
    // An automount waiting for its disk shows as autofs alone.
    writeFile(sources.table, "/dev/vda / ext4 rw 0 0\n/dev/vdb /data ext4 rw 0 0\nproc /proc proc rw 0 0\n"
                             "systemd-1 /opt/archive autofs rw 0 0\n");
    testing::makeDirs(home + "/ssd");
    std::filesystem::create_directory_symlink(home + "/ssd", home + "/ssd-link");
  }
};

TEST(Mounts, ConfiguredMountPointsComeFromFstabAndTheUnitsThatHoldFiles) {
  MountFixture f;
  EXPECT_EQ(platform::configuredMountPoints(f.sources),
            (std::vector<std::string>{"/", "/data", f.home + "/ssd", f.home + "/my disk", f.home + "/bound",
                                      "/srv/backup", "/data/media", "/opt/archive", "/srv/my-volume"}));
}

TEST(Mounts, AConfiguredMountPointWithNothingMountedSaysTheDiskIsAway) {
  MountFixture f;
  const auto layout = platform::MountLayout::read(f.sources);
  const struct {
    const char* what;
    std::string path;
    std::optional<std::string> away;
  } cases[] = {
      {"the disk's top folder", f.home + "/ssd", f.home + "/ssd"},
      {"directly on the disk", f.home + "/ssd/x", f.home + "/ssd"},
      {"deeper, folders between missing", f.home + "/ssd/wt/x", f.home + "/ssd"},
      {"through a link to the mount point", f.home + "/ssd-link/wt/x", f.home + "/ssd"},
      {"a mount point written with an escape", f.home + "/my disk/x", f.home + "/my disk"},
      {"a bind mount", f.home + "/bound/x", f.home + "/bound"},
      {"a unit named after its path", "/srv/my-volume/x", "/srv/my-volume"},
      {"a unit's Where=", "/data/media/x", "/data/media"},
      {"an automount waiting for its disk", "/opt/archive/x", "/opt/archive"},
      {"a mounted disk", "/data/x", std::nullopt},
      {"the root", "/home/someone/x", std::nullopt},
      {"a name that only begins like a mount point", f.home + "/ssdx/y", std::nullopt},
      {"tmpfs", "/scratch/x", std::nullopt},
      {"a masked unit", "/mnt/masked/x", std::nullopt},
      {"an emptied unit", "/mnt/empty/x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(layout.unmountedAt(c.path), c.away) << c.what << ": " << c.path;

  // Once the file systems are there, nothing is away.
  testing::writeFile(f.sources.table, testing::readFile(f.sources.table) + "/dev/sdb " + f.home +
                                          "/ssd ext4 rw 0 0\nnas:/archive /opt/archive nfs rw 0 0\n");
  const auto mounted = platform::MountLayout::read(f.sources);
  for (const auto& path : {f.home + "/ssd", f.home + "/ssd/wt/x", std::string("/opt/archive/x")})
    EXPECT_EQ(mounted.unmountedAt(path), std::nullopt) << path;
}

// An fstab that can't be read, or is no regular file, names nothing and never holds the caller.
TEST(Mounts, AnFstabThatIsAFifoNamesNothing) {
  MountFixture f;
  std::filesystem::remove(f.sources.fstab);
  ASSERT_EQ(::mkfifo(f.sources.fstab.c_str(), 0600), 0);
  f.sources.unitFolders.clear();
  EXPECT_TRUE(platform::configuredMountPoints(f.sources).empty());
}

// Names as a mount table holds them: the kernel writes a blank, a tab, a newline and a backslash
// in a mount point as three octal digits and every other byte as it is.
std::string kernelEscaped(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == ' ') out += "\\040";
    else if (c == '\t') out += "\\011";
    else if (c == '\n') out += "\\012";
    else if (c == '\\') out += "\\134";
    else out += c;
  }
  return out;
}

// Folder names that a mount table writes escaped, or that a reader splitting at any white space
// would cut short.
const std::vector<std::pair<const char*, std::string>>& awkwardNames() {
  static const std::vector<std::pair<const char*, std::string>> names = {
      {"a blank", "usb stick"},
      {"a tab", "tab\there"},
      {"a newline", "two\nlines"},
      {"a backslash", "back\\slash"},
      {"a backslash before digits, as an escape is written", "not\\040a blank"},
      {"a carriage return", "carriage\rreturn"},
      {"a vertical tab and a form feed", "vertical\vtab\fform feed"},
      {"a number sign", "#hash"},
      {"bytes that aren't UTF-8", "latin\xE9"},
  };
  return names;
}

TEST(MountTable, NamesComeBackAsTheyAreOnDisk) {
  TempDir root{"orvane-mount-table"};
  std::string table = "proc /proc proc rw 0 0\n";
  for (const auto& [what, name] : awkwardNames()) table += "/dev/sdb " + kernelEscaped(root / name) + " ext4 rw 0 0\n";
  writeFile(root / "mounts", table);
  std::vector<std::string> expected;
  for (const auto& [what, name] : awkwardNames()) expected.push_back(root / name);
  EXPECT_EQ(platform::mountPoints(root / "mounts"), expected);
}

// The same names mounted for real, read from the kernel's own table.
TEST(MountTable, TheKernelsTableNamesEveryMountPointWhole) {
  TempDir root{"orvane-mount-table"};
  std::vector<std::unique_ptr<testing::ScopedMount>> mounts;
  for (const auto& [what, name] : awkwardNames()) {
    testing::makeDirs(root / name);
    mounts.push_back(std::make_unique<testing::ScopedMount>(root / name));
    if (!mounts.back()->available()) GTEST_SKIP() << mounts.back()->why();
  }
  const auto points = platform::mountPoints();
  for (const auto& [what, name] : awkwardNames())
    EXPECT_NE(std::find(points.begin(), points.end(), root / name), points.end()) << what;
}

// A table that is no small regular file names nothing, at once: a FIFO with no writer, a file too
// large to be a mount table, a folder.
TEST(MountTable, ATableThatIsNoSmallFileNamesNothing) {
  TempDir root{"orvane-mount-table"};
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  writeFile(root / "huge", "/dev/sdb /data ext4 rw 0 0\n");
  ASSERT_EQ(::truncate((root / "huge").c_str(), 1LL << 40), 0);
  testing::makeDirs(root / "folder");
  for (const char* name : {"fifo", "huge", "folder", "missing"})
    EXPECT_TRUE(platform::mountPoints(root / name).empty()) << name;
}

}  // namespace
}  // namespace orvane
