#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "core/DiskScanner.h"
#include "fixtures/Fixtures.h"
#include "fixtures/ReflinkVolume.h"
#include "platform/Held.h"
#include "platform/Listing.h"
#include "platform/TreeWalk.h"

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

std::map<std::string, Entry> byName(const std::vector<Entry>& entries) {
  std::map<std::string, Entry> named;
  for (const auto& entry : entries) named[entry.name] = entry;
  return named;
}

std::uint64_t inodeOf(const std::string& path) {
  struct stat st;
  ::lstat(path.c_str(), &st);
  return st.st_ino;
}

TEST(List, OpensOnlyDirectories) {
  TempDir dir;
  makeDirs(dir / "empty");
  writeFile(dir / "file", "x");
  fs::create_directory_symlink(dir / "missing", dir / "dangling");

  auto empty = DiskScanner::list(dir / "empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(DiskScanner::list(dir / "file").has_value());
  EXPECT_FALSE(DiskScanner::list(dir / "missing").has_value());
  EXPECT_FALSE(DiskScanner::list(dir / "dangling").has_value());
}

// One folder holding one of each kind; on this (non-cloning) file system every private size
// equals the allocated size.
TEST(List, ReportsEachKindOfEntry) {
  TempDir dir;
  allocateFile(dir / "folder/plain", 40000);
  allocateFile(dir / "folder/linked", 20000);
  fs::create_hard_link(dir / "folder/linked", dir / "folder/linked2");
  writeFile(dir / "folder/empty", "");
  writeFile(dir / "folder/Ünïcödé name", "text");
  makeDirs(dir / "folder/sub");
  fs::create_directory_symlink(dir / "folder/sub", dir / "folder/subLink");
  fs::create_symlink(dir / "folder/plain", dir / "folder/fileLink");

  auto listed = DiskScanner::list(dir / "folder");
  ASSERT_TRUE(listed.has_value());
  auto named = byName(*listed);
  ASSERT_EQ(named.size(), 8u);  // never "." or ".."
  for (const auto& [name, entry] : named) {
    SCOPED_TRACE(name);
    std::string path = dir / ("folder/" + name);
    EXPECT_EQ(entry.isDir, name == "sub");
    EXPECT_EQ(entry.fileID, inodeOf(path));
    EXPECT_EQ(entry.size, allocated(path));  // a folder's own blocks too
    EXPECT_GT(entry.device, 0u);
    EXPECT_EQ(entry.privateSize, entry.size);
    EXPECT_EQ(entry.links, name.starts_with("linked") ? 2u : 1u);
  }
  EXPECT_GE(named["plain"].size, 40000);
}

TEST(List, FollowsALinkGivenAsThePath) {
  TempDir dir;
  writeFile(dir / "target/inside", "x");
  fs::create_directory_symlink(dir / "target", dir / "link");

  auto listed = DiskScanner::list(dir / "link");
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().name, "inside");
}

TEST(List, LargeFolderIsListedWhole) {
  TempDir dir;
  // Long names so the listing spans many 64 KiB reads.
  std::string padding(100, 'n');
  for (int i = 0; i < 3000; ++i) writeFile(dir / ("many/" + padding + std::to_string(i)), "");
  auto listed = DiskScanner::list(dir / "many");
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), 3000u);
}

// A hard-linked file counts once, as du counts it, and is freed with the folder that holds all of
// its links (Cargo links its binaries inside target/); a link reaching outside keeps it.
TEST(Usage, HardLinksInsideAreFreedAndThoseReachingOutsideAreShared) {
  TempDir dir;
  allocateFile(dir / "tree/plain", 30000);
  allocateFile(dir / "tree/nested/deeper/plain2", 50000);
  allocateFile(dir / "tree/linked", 70000);
  fs::create_hard_link(dir / "tree/linked", dir / "tree/nested/linked2");
  fs::create_hard_link(dir / "tree/linked", dir / "tree/nested/deeper/linked3");
  allocateFile(dir / "tree/nested/out", 90000);
  fs::create_hard_link(dir / "tree/nested/out", dir / "elsewhere");
  const ByteCount linked = allocated(dir / "tree/linked"), out = allocated(dir / "elsewhere");

  struct Case {
    std::string path;
    ByteCount shared;  // bytes that stay because a link lies outside the path
  } cases[] = {
      {dir / "tree", out},
      {dir / "tree/nested", out + linked},
      {dir / "tree/nested/deeper", linked},
      {dir / "tree/linked", linked},
      {dir / "tree/plain", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto usage = DiskScanner::usage(c.path);
    EXPECT_EQ(usage.size, duBytes(c.path));
    EXPECT_EQ(DiskScanner::size(c.path), usage.size);
    EXPECT_EQ(usage.freeable, usage.size - c.shared);  // this file system shares no blocks
  }
}

// A node_modules holds thousands of folders, each taking at least a block of its own.
TEST(Usage, FoldersOwnBlocksCountAsDuCountsThem) {
  TempDir dir;
  std::string modules = dir / "node_modules";
  for (int package = 0; package < 200; ++package)
    for (const char* sub : {"lib/a", "lib/b", "dist/esm", "dist/cjs", "types", "src/x/y"})
      makeDirs(modules + "/p" + std::to_string(package) + "/" + sub);
  for (int package = 0; package < 200; package += 7)
    writeFile(modules + "/p" + std::to_string(package) + "/lib/a/index.js", std::string(package * 13, 'j'));
  if (allocated(modules) == 0) GTEST_SKIP() << "folders take no blocks on this file system";

  auto usage = DiskScanner::usage(modules);
  EXPECT_EQ(usage.size, duBytes(modules));
  EXPECT_EQ(usage.freeable, usage.size);
  EXPECT_EQ(DiskScanner::size(modules), usage.size);
  EXPECT_EQ(DiskScanner::usage(modules + "/p0/src").size, duBytes(modules + "/p0/src"));
}

TEST(Usage, LinkToLargeFolderCountsOnlyItself) {
  TempDir dir;
  allocateFile(dir / "big/blob", 5'000'000);
  makeDirs(dir / "holder");
  fs::create_directory_symlink(dir / "big", dir / "holder/link");

  auto usage = DiskScanner::usage(dir / "holder/link");
  EXPECT_EQ(usage.size, allocated(dir / "holder/link"));
  EXPECT_LT(usage.size, 5'000'000);
  EXPECT_EQ(DiskScanner::size(dir / "holder/link"), usage.size);
  EXPECT_EQ(DiskScanner::usage(dir / "holder").size, duBytes(dir / "holder"));  // not followed inside either
  EXPECT_LT(DiskScanner::usage(dir / "holder").size, 5'000'000);
}

TEST(Usage, MissingPathIsZero) {
  TempDir dir;
  auto usage = DiskScanner::usage(dir / "missing");
  EXPECT_EQ(usage.size, 0);
  EXPECT_EQ(usage.freeable, 0);
  EXPECT_EQ(DiskScanner::size(dir / "missing"), 0);
}

// One of the scanner's figures for a path, printed, as the unprivileged user nobody sees it.
// Words: the figure (size, freeable or listed), the path.
const Role scannedAsNobody{"scanned-as-nobody", [](const Words& words) {
  if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
    return 2;
  const std::string& figure = words.at(0);
  const std::string& path = words.at(1);
  const ByteCount value = figure == "size"       ? DiskScanner::size(path)
                          : figure == "freeable" ? DiskScanner::usage(path).freeable
                                                 : ByteCount(DiskScanner::list(path).has_value());
  std::printf("%lld\n", static_cast<long long>(value));
  return 0;
}};

// The figure, or -1 when the copy that reads it failed.
ByteCount asNobody(const std::string& figure, const std::string& path) {
  const auto run = runCopy(scannedAsNobody, {figure, path});
  return run.exitedWith(0) ? std::stoll(run.out) : -1;
}

// As du: the folder that can't be read still has its own blocks, which go with it.
TEST(Usage, UnreadableFolderContributesOnlyItsOwnBlocks) {
  TempDir dir;
  allocateFile(dir / "tree/readable", 30000);
  allocateFile(dir / "tree/closed/hidden", 60000);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir / "tree").c_str(), 0755);
  ::chmod((dir / "tree/readable").c_str(), 0644);
  ::chmod((dir / "tree/closed").c_str(), 0700);
  std::string tree = dir / "tree";

  const ByteCount seen = allocated(tree) + allocated(dir / "tree/readable") + allocated(dir / "tree/closed");
  EXPECT_EQ(asNobody("size", tree), seen);
  EXPECT_EQ(asNobody("freeable", tree), seen);
  EXPECT_EQ(asNobody("listed", tree + "/closed"), 0);
}

// The total and free bytes of the disk, printed.
const Role diskFigures{"disk-figures", [](const Words&) {
  const auto info = DiskInfo::current();
  std::printf("%lld %lld\n", static_cast<long long>(info.total), static_cast<long long>(info.free));
  return 0;
}};

// Total and free bytes as a copy with ORVANE_DEMO set to `demo` (or unset) reads them; -1 each when
// it failed.
std::pair<ByteCount, ByteCount> diskFiguresWith(const std::optional<std::string>& demo) {
  const auto run = runCopy(diskFigures, {}, {.environment = {{"ORVANE_DEMO", demo}}});
  long long total = -1, available = -1;
  if (run.exitedWith(0)) std::istringstream(run.out) >> total >> available;
  return {total, available};
}

// The demonstration switch is read once per process, so each mode is asked in a process of its own.
TEST(DiskInfo, FixedFiguresInDemonstrationModeElseTheRootVolume) {
  auto demo = diskFiguresWith("");
  EXPECT_EQ(demo.first, 994'662'584'320);
  EXPECT_EQ(demo.second, 128'400'000'000);

  auto real = diskFiguresWith(std::nullopt);
  EXPECT_GT(real.first, 0);
  EXPECT_GT(real.second, 0);
  EXPECT_LE(real.second, real.first);
  EXPECT_NE(real.first, demo.first);
}

// A reflink copy shares every block with its source: both are fully allocated, neither holds
// anything of its own, so only the plain file is freeable.
TEST(PrivateSize, ReflinkCopySharesItsBlocks) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  writeFile(volume / "dir/source", std::string(4 << 20, 'x'));
  writeFile(volume / "dir/plain", std::string(1 << 20, 'y'));
  sh("cp --reflink=always '" + volume / "dir/source" + "' '" + volume / "dir/copy" + "' && sync");

  auto listed = DiskScanner::list(volume / "dir");
  ASSERT_TRUE(listed.has_value());
  auto named = byName(*listed);
  for (const char* name : {"source", "copy"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(named[name].size, allocated(volume / (std::string("dir/") + name)));
    EXPECT_GE(named[name].size, 4 << 20);
    EXPECT_EQ(named[name].privateSize, 0);
  }
  EXPECT_EQ(named["plain"].privateSize, named["plain"].size);
  EXPECT_EQ(DiskScanner::usage(volume / "dir").freeable, named["plain"].size);
  // A single file reports its whole allocation as freeable, shared or not.
  EXPECT_EQ(DiskScanner::usage(volume / "dir/copy").freeable, named["copy"].size);
}

TEST(PrivateSize, DecidedByTheVolumesAbilityToShare) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  TempDir plainXfs("orvane-xfs-plain");
  std::string image = plainXfs / "plain.img", mountPoint = plainXfs / "mnt";
  makeDirs(mountPoint);
  sh("truncate -s 300M '" + image + "' && mkfs.xfs -q -m reflink=0 '" + image + "'");
  if (std::system(("mount -o loop '" + image + "' '" + mountPoint + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "can't mount a second XFS image";
  struct Case {
    std::string folder;
    bool shares;
  };
  TempDir onRoot;
  for (const auto& c : {Case{volume.path(), true}, Case{mountPoint, false}, Case{onRoot.path(), false}}) {
    SCOPED_TRACE(c.folder);
    int fd = ::open(c.folder.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(platform::volumeSharesBlocks(fd), c.shares);
    ::close(fd);
  }
  EXPECT_EQ(std::system(("umount '" + mountPoint + "'").c_str()), 0);
}

// A walk of a tree tells each entry what it is itself and on which mount, enters folders only (a
// link to a folder is visited, never followed), and ends where its visitor or its budget says.
// A file a delete of Orvane's has moved to its own name (one under way, or cut short and waiting to
// go back) is no item: no listing a screen or a measure reads shows it, the treemap's scan included.
// A listing that asks for it, and the walk that tells what a removal would lose, see it.
TEST(List, NamesOfOrvanesOwnRemovalsAreListedOnlyWhereAskedFor) {
  TempDir dir;
  const std::string own = ".orvane-removing-0F8FAD5B-D9CB-469F-A165-70867728950E";
  allocateFile(dir / "folder/kept.bin", 2 << 20);
  allocateFile(dir / ("folder/" + own), 2 << 20);
  allocateFile(dir / "folder/.orvane-kept.bin", 2 << 20);  // a name like one, but no removal's

  const auto names = [](const std::optional<std::vector<Entry>>& entries) {
    std::set<std::string> found;
    for (const auto& entry : entries.value_or(std::vector<Entry>{})) found.insert(entry.name);
    return found;
  };
  const std::set<std::string> items = {"kept.bin", ".orvane-kept.bin"}, all = {"kept.bin", ".orvane-kept.bin", own};
  const struct {
    const char* listing;
    std::function<std::set<std::string>()> list;
    std::set<std::string> shows;
  } cases[] = {
      {"by path", [&] { return names(DiskScanner::list(dir / "folder")); }, items},
      {"of a held folder", [&] { return names(platform::listDirectory(platform::HeldFolder::reach(dir / "folder"))); }, items},
      {"one entry at a time",
       [&] {
         std::set<std::string> found;
         const platform::Directory folder = platform::Directory::open(dir / "folder");
         platform::forEachEntry(folder.fd(), [&](Entry& entry) { found.insert(entry.name); });
         return found;
       },
       items},
      {"names alone",
       [&] {
         const auto listed = platform::entryNames(dir / "folder").value_or(std::vector<std::string>{});
         return std::set<std::string>(listed.begin(), listed.end());
       },
       items},
      {"the treemap's scan",
       [&] {
         DiskScanner scanner;
         std::set<std::string> found;
         const auto root = scanner.scan(dir / "folder");
         for (const auto& child : root->children) found.insert(child->name);
         return found;
       },
       items},
      {"asked for them", [&] { return names(platform::listDirectory(dir / "folder", {.ownNames = true})); }, all},
      {"the walk of what a removal would lose",
       [&] {
         std::set<std::string> found;
         long budget = 100;
         platform::walkTree(dir / "folder", budget, [&](const std::string& relative, const Entry&) {
           found.insert(relative);
           return platform::Step::next;
         });
         return found;
       },
       all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listing);
    EXPECT_EQ(c.list(), c.shows);
  }
}

TEST(TreeWalk, TellsEachEntryAndEntersOnlyFolders) {
  TempDir dir;
  writeFile(dir / "tree/a/b/file", "x");
  writeFile(dir / "outside/secret", "x");
  fs::create_directory_symlink(dir / "outside", dir / "tree/a/link");
  ASSERT_EQ(::mkfifo((dir / "tree/fifo").c_str(), 0600), 0);

  const auto mount = platform::mountAt(dir / "tree");
  ASSERT_TRUE(mount);
  std::map<std::string, EntryType> seen;
  long budget = 100;
  auto end = platform::walkTree(dir / "tree", budget, [&](const std::string& relative, const Entry& entry) {
    seen[relative] = entry.type;
    EXPECT_EQ(entry.mount, *mount) << relative;
    return platform::Step::next;
  });
  EXPECT_EQ(end, platform::WalkEnd::done);
  EXPECT_EQ(seen, (std::map<std::string, EntryType>{{"a", EntryType::folder},
                                                     {"a/b", EntryType::folder},
                                                     {"a/b/file", EntryType::regular},
                                                     {"a/link", EntryType::link},
                                                     {"fifo", EntryType::other}}));
  EXPECT_EQ(budget, 95);

  const struct {
    std::string name;
    long budget;
    platform::Step atA;      // what the visitor says of folder a
    platform::Step atOthers;
    platform::WalkEnd end;
    std::size_t visited;
  } cases[] = {
      {"a folder passed over", 100, platform::Step::skip, platform::Step::next, platform::WalkEnd::done, 2},
      {"stopped", 100, platform::Step::stop, platform::Step::stop, platform::WalkEnd::stopped, 1},
      {"out of budget", 3, platform::Step::next, platform::Step::next, platform::WalkEnd::tooMany, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t visited = 0;
    long left = c.budget;
    auto ended = platform::walkTree(dir / "tree", left, [&](const std::string& relative, const Entry&) {
      ++visited;
      return relative == "a" ? c.atA : c.atOthers;
    });
    EXPECT_EQ(ended, c.end);
    EXPECT_EQ(visited, c.visited);
  }
}

// A folder swapped for a link after its parent was listed, while the walk is below it, leads the
// walk nowhere: what lies below is reached from the walk's root following no link on the way, on a
// kernel with openat2 and on the fallback alike.
TEST(TreeWalk, AFolderSwappedForALinkMidwayIsNotEntered) {
  for (const bool withoutOpenat2 : {false, true}) {
    SCOPED_TRACE(withoutOpenat2 ? "fallback" : "openat2");
    platform::setWalkSeams({.withoutOpenat2 = withoutOpenat2});
    TempDir dir;
    writeFile(dir / "tree/a/b/file", "x");
    writeFile(dir / "outside/b/secret", "x");
    std::vector<std::string> seen;
    long budget = 100;
    platform::walkTree(dir / "tree", budget, [&](const std::string& relative, const Entry&) {
      seen.push_back(relative);
      // a/b has been listed as a folder, and the walk goes into it next: a is swapped now.
      if (relative == "a/b") {
        fs::rename(dir / "tree/a", dir / "moved");
        fs::create_directory_symlink(dir / "outside", dir / "tree/a");
      }
      return platform::Step::next;
    });
    platform::setWalkSeams({});
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a/b"}));
  }
}

}  // namespace
}  // namespace orvane
