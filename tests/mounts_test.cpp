// Where the system is told to mount disks (fstab, systemd's mount and automount units), and which
// configured mount points have no file system on them now: the folder a disk away leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fixtures/Fixtures.h"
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

}  // namespace
}  // namespace orvane
