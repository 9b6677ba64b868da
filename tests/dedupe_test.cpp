// The duplicate-file finder, clone replacement and the dedupe provider.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "cli/CLI.h"

#include "core/CleanupLock.h"
#include "core/History.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "fixtures/Exchanger.h"
#include "fixtures/Fixtures.h"
#include "fixtures/HeldOpen.h"
#include "fixtures/ReflinkVolume.h"
#include "platform/Clone.h"
#include "platform/Format.h"
#include "platform/Listing.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "platform/Rename.h"
#include "providers/developer/Dedupe.h"

using namespace orvane;
using namespace orvane::testing;
using orvane::testing::capture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Sets = std::vector<std::vector<std::string>>;
using platform::FileHandle;

namespace {

std::string bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, '\0');
  for (auto& c : text) c = static_cast<char>(random());
  return text;
}

bool hasTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

// The sets' paths relative to `base`, for readable expectations.
Sets relative(const std::vector<Dedupe::DupSet>& sets, const std::string& base) {
  Sets result;
  for (const auto& set : sets) {
    std::vector<std::string> paths;
    for (const auto& path : set.paths) paths.push_back(path.substr(base.size() + 1));
    result.push_back(paths);
  }
  return result;
}

Sets scanned(const std::string& base) { return relative(Dedupe::scan({base}), base); }

std::uint64_t inode(const std::string& path) { return platform::fileStatus(path)->ino; }

std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".orvane-clone-", 0) == 0) names.push_back(name);
  }
  return names;
}

// Inode numbers repeat on the next fresh volume: the cached list must not remember a holder.
void forgetOpenFiles() { OpenFiles::recent(0); }

}  // namespace

// ---------------------------------------------------------------- finding duplicates


TEST(DedupeScan, SizeThresholdsAndDigestStages) {
  TempDir dir;
  struct Case {
    std::string name;
    std::size_t length;
    bool sameTail;
  };
  const std::vector<Case> cases = {
      {"small", 20000, true},        {"exact32k", 32768, true},     {"exact64k", 65536, true},
      {"over64k", 65537, true},      {"large", 200000, true},       {"lastByteDiffers", 65537, false},
      {"tailDiffers", 200000, false}, {"exact1m", 1 << 20, true},   {"over1m", (1 << 20) + 1, true},
      {"over1mTailDiffers", (1 << 20) + 1, false},                  {"huge", 3 << 20, true},
  };
  unsigned seed = 10;
  for (const auto& c : cases) {
    std::string contents = bytes(c.length, ++seed);
    writeFile(dir / (c.name + "/a"), contents);
    if (!c.sameTail) contents.back() ^= 1;
    writeFile(dir / (c.name + "/b"), contents);
  }
  Sets expected;
  for (const auto& c : cases)
    if (c.sameTail && allocated(dir / (c.name + "/a")) >= 32768) expected.push_back({c.name + "/a", c.name + "/b"});

  auto found = scanned(dir.path());
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(allocated(dir / "small/a") < 32768, true) << "the fixture needs one file below the threshold";
}

TEST(DedupeScan, LeavesOutFilesThatMustNotBeShared) {
  TempDir dir;
  const std::string contents = bytes(50000, 1);
  for (const char* name : {"a.bin", "b.bin", "Cache.DB", "events.Log", "x.sqlite-wal", ".orvane-clone-ABC", "hard1", "locked"})
    writeFile(dir / name, contents);
  ASSERT_EQ(::link((dir / "hard1").c_str(), (dir / "hard2").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "a.bin").c_str(), (dir / "link").c_str()), 0);
  bool chattr = hasTool("chattr");
  if (chattr) sh("chattr +i '" + (dir / "locked") + "'");
  else ::unlink((dir / "locked").c_str());

  EXPECT_EQ(scanned(dir.path()), (Sets{{"a.bin", "b.bin"}}));
}

TEST(DedupeScan, GroupsByAllocatedSizeThenMeetsAgainByLength) {
  if (!hasTool("fallocate")) GTEST_SKIP() << "fallocate is not installed";
  TempDir dir;
  const std::string contents = bytes(100000, 2);
  for (const char* name : {"a", "b", "c", "d"}) writeFile(dir / name, contents);
  // Blocks reserved past the end: same length, larger allocation.
  for (const char* name : {"c", "d"}) sh("fallocate -n -o 200000 -l 8192 '" + (dir / name) + "'");
  ASSERT_GT(allocated(dir / "c"), allocated(dir / "a"));
  writeFile(dir / "lonely", bytes(100000, 3));
  sh("fallocate -n -o 400000 -l 65536 '" + (dir / "lonely") + "'");

  auto sets = Dedupe::scan({dir.path()});
  ASSERT_EQ(relative(sets, dir.path()), (Sets{{"a", "b", "c", "d"}}));
  EXPECT_EQ(sets[0].alloc, allocated(dir / "a"));
  EXPECT_EQ(sets[0].length, 100000);
}

TEST(DedupeScan, LargestSavingFirst) {
  TempDir dir;
  auto copies = [&](const std::string& name, std::size_t size, int count, unsigned seed) {
    const std::string contents = bytes(size, seed);
    for (int i = 0; i < count; ++i) writeFile(dir / (name + std::to_string(i)), contents);
  };
  copies("ten", 200 * 1024, 2, 4);  // saves 200 KiB
  copies("six", 120 * 1024, 3, 5);  // saves 240 KiB
  copies("one", 40 * 1024, 4, 6);   // saves 120 KiB
  auto sets = Dedupe::scan({dir.path()});
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].paths.size(), 3u);
  EXPECT_EQ(sets[1].paths.size(), 2u);
  EXPECT_EQ(sets[2].paths.size(), 4u);
}

TEST(DedupeScan, RootsNestedRepeatedOrLinked) {
  TempDir dir;
  const std::string contents = bytes(40000, 7);
  writeFile(dir / "a/one", contents);
  writeFile(dir / "a/b/two", contents);
  ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "link").c_str()), 0);

  EXPECT_EQ(relative(Dedupe::scan({dir / "a/b", dir / "a", dir / "a"}), dir / "a"), (Sets{{"b/two", "one"}}));
  EXPECT_EQ(relative(Dedupe::scan({dir / "link"}), dir / "link"), (Sets{{"b/two", "one"}}));
  EXPECT_THAT(Dedupe::scan({dir / "missing", dir / "a/one"}), IsEmpty());
}

// A copy in a Trash is on its way out: shared with one outside, emptying the Trash would free
// nothing for it. Every Trash a volume or a Mac layout keeps is known by its name; a name that only
// begins like one is the user's.
TEST(DedupeScan, SkipsGitTrashAndPackages) {
  FixtureHome home;
  const std::string contents = bytes(40000, 8);
  for (const char* place : {"proj/.git/x", "proj/.Trash/x", "proj/Tool.APP/x", "proj/Library/x", "proj/src/x",
                            "proj/.hidden/x", "vol/.Trash/1000/files/x", "vol/.Trash-1000/files/x",
                            "vol/.Trash-0/files/x", "vol/.Trashes/501/x", "vol/.Trash-/x", "vol/.Trash-old/x"})
    writeFile(home / place, contents);
  EXPECT_EQ(scanned(home.path()),
            (Sets{{"proj/.hidden/x", "proj/Library/x", "proj/src/x", "vol/.Trash-/x", "vol/.Trash-old/x"}}));
}

// The home Trash lies in the data folder, which the walk stays out of; set to the home itself, the
// data folder keeps nothing out, and the Trash in it is still left alone.
TEST(DedupeScan, SkipsTheHomeTrashWhenTheDataFolderIsTheHome) {
  FixtureHome home;
  ScopedEnv data("XDG_DATA_HOME", home.path());
  const std::string contents = bytes(40000, 10);
  for (const char* place : {"Trash/files/x", "Trash/files/dir/x", "src/x", "src/y"}) writeFile(home / place, contents);
  EXPECT_EQ(scanned(home.path()), (Sets{{"src/x", "src/y"}}));
}

// Where programs keep their data, the walk stays out, as Large Files' does: this system's base
// folders wherever they lie, and the Mac folders of a home laid out as a Mac's; a folder named
// Library in the home is otherwise the user's own.
TEST(DedupeScan, StaysOutOfThisSystemsLibraryFolders) {
  FixtureHome home;
  ScopedEnv cache("XDG_CACHE_HOME", home / "cache"), data("XDG_DATA_HOME", home / "Documents/data"),
      state("XDG_STATE_HOME", home / "Library/state");
  const std::string contents = bytes(40000, 9);
  for (const char* place : {"cache/x", "Documents/data/x", "Library/state/x", "Library/Caches/app/x", "Documents/cache/x",
                            "Library/Books/x"})
    writeFile(home / place, contents);
  EXPECT_EQ(scanned(home.path()), (Sets{{"Documents/cache/x", "Library/Books/x"}}));
}

// Reading files to hash them must not make them look recently used to the other screens.
TEST(DedupeScan, HashingLeavesAccessTimesAlone) {
  TempDir dir;
  const std::string contents = bytes(200000, 11);
  for (const char* name : {"a", "b"}) {
    writeFile(dir / name, contents);
    setAge(dir / name, 86400 * 400);
  }
  const auto before = platform::fileStatus(dir / "a")->accessed;
  ASSERT_EQ(Dedupe::scan({dir.path()}).size(), 1u);
  EXPECT_EQ(platform::fileStatus(dir / "a")->accessed, before);
}

namespace {

// The share of the file's pages that are in the page cache.
double cachedShare(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const auto size = static_cast<std::size_t>(platform::fileStatus(file.get())->size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.get(), 0);
  const long page = ::sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> resident((size + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page));
  ::mincore(map, size, resident.data());
  ::munmap(map, size);
  return static_cast<double>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; })) /
         static_cast<double>(resident.size());
}

}  // namespace

// Sharing has the kernel compare every byte of each twin, so the scan leaves twins in the page
// cache; a file it read in full only to find no twin goes out of it, as if read without caching.
TEST(DedupeScan, LeavesTwinsInThePageCacheAndLetsTheOthersGo) {
  TempDir dir;
  const std::string contents = bytes(400000, 12);
  std::string nearly = contents;
  nearly.back() ^= 1;  // same length and head, another tail: read in full, no twin
  writeFile(dir / "a", contents);
  writeFile(dir / "b", contents);
  writeFile(dir / "near", nearly);
  sh("sync");
  for (const char* name : {"a", "b", "near"}) {
    FileHandle file(::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC));
    platform::dropCachedPages(file.get());
  }
  ASSERT_EQ(cachedShare(dir / "a"), 0.0) << "the fixture needs the files out of the cache";

  ASSERT_EQ(scanned(dir.path()), (Sets{{"a", "b"}}));
  EXPECT_EQ(cachedShare(dir / "a"), 1.0);
  EXPECT_EQ(cachedShare(dir / "b"), 1.0);
  EXPECT_EQ(cachedShare(dir / "near"), 0.0);
}

TEST(DedupeScan, NeverAcrossVolumes) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  TempDir dir;
  const std::string contents = bytes(40000, 9);
  writeFile(dir / "x", contents);
  writeFile(volume / "x", contents);
  writeFile(volume / "y", contents);
  // The volume is mounted inside its fixture folder: walking that folder does not enter it.
  const std::string around = platform::parentPath(volume.path());
  writeFile(around + "/z", contents);

  EXPECT_EQ(relative(Dedupe::scan({dir.path(), volume.path()}), volume.path()), (Sets{{"x", "y"}}));
  EXPECT_THAT(Dedupe::scan({around}), IsEmpty());
  ::unlink((around + "/z").c_str());
}

// ---------------------------------------------------------------- clone replacement

namespace {

struct Trio {
  std::string keep, copy1, copy2, contents;
};

Trio makeTrio(const std::string& folder, std::size_t size = 300000, unsigned seed = 20) {
  Trio trio{folder + "/keep.bin", folder + "/copy1.bin", folder + "/copy2.bin", bytes(size, seed)};
  for (const auto& path : {trio.keep, trio.copy1, trio.copy2}) writeFile(path, trio.contents);
  return trio;
}

// A file as a scan lists it: its path and who it is now.
platform::ListedPath listed(const std::string& path) { return platform::ListedPath::now(path); }

std::vector<platform::ListedPath> listedAll(const std::vector<std::string>& paths) {
  std::vector<platform::ListedPath> files;
  for (const auto& path : paths) files.push_back(listed(path));
  return files;
}

// A set as a scan lists it, the first path kept.
Dedupe::DupSet listedSet(const std::vector<std::string>& paths) {
  Dedupe::DupSet set{paths, 0, 0, {}};
  for (const auto& path : paths) set.identities.push_back(listed(path).identity.value_or(platform::Identity{}));
  return set;
}

// Bytes of the file's blocks that no other file shares: 0 once all of it is shared.
ByteCount ownBytes(const std::string& path) {
  auto file = platform::openForReading(path);
  return platform::privateBytes(file.get(), allocated(path));
}

// The file's bytes, read without touching its access time.
std::string quietly(const std::string& path) {
  auto file = platform::openForReading(path);
  std::string contents(static_cast<std::size_t>(platform::fileStatus(file.get())->size), '\0');
  platform::readFully(file.get(), contents.data(), contents.size());
  return contents;
}

// Everything about a file that sharing its blocks must leave alone.
std::string describe(const std::string& path) {
  return sh("getfattr -d -m - --absolute-names '" + path + "' | tail -n +2") + sh("getfacl -cp '" + path + "'") +
         sh("lsattr -d '" + path + "' | cut -d' ' -f1") + sh("stat -c '%i %h %a %u %g %X.%x %Y.%y %W.%w' '" + path + "'");
}

}  // namespace

TEST(DedupeReplace, SharesInPlaceLeavingEverythingElseAlone) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  if (!hasTool("setfattr") || !hasTool("setfacl") || !hasTool("chattr"))
    GTEST_SKIP() << "needs setfattr (package attr), setfacl (package acl) and chattr";
  // Larger than one step of sharing, and not a whole number of blocks.
  auto trio = makeTrio(volume.path(), (17u << 20) + 1234, 21);
  ::chmod(trio.copy1.c_str(), 04755);
  ASSERT_EQ(::chown(trio.copy1.c_str(), 0, 65534), 0);
  sh("setfattr -n user.origin -v copy-one '" + trio.copy1 + "'");
  sh("setfacl -m u:65534:rw,g:65534:r '" + trio.copy1 + "'");
  sh("chattr +d '" + trio.copy1 + "'");
  sh("setfattr -n user.other -v keep-only '" + trio.keep + "'");
  const timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
  ::utimensat(AT_FDCWD, trio.copy2.c_str(), times, 0);
  // Neither a second name nor a program holding the copy open matters when the inode stays.
  ASSERT_EQ(::link(trio.copy2.c_str(), (volume / "second-name").c_str()), 0);
  HeldOpen held(trio.copy2, forgetOpenFiles);
  OpenFiles::recent(0);
  sh("sync");
  const std::string before1 = describe(trio.copy1), before2 = describe(trio.copy2), keptBefore = describe(trio.keep);
  ASSERT_THAT(before1, HasSubstr("user::"));
  const ByteCount expectedFreed = allocated(trio.copy1) + allocated(trio.copy2);

  auto outcome = Dedupe::share(listed(trio.keep), listedAll({trio.copy1, trio.copy2}));
  EXPECT_EQ(outcome.failed(), std::nullopt);
  EXPECT_EQ(outcome.bytes, expectedFreed);
  EXPECT_EQ(describe(trio.copy1), before1);
  EXPECT_EQ(describe(trio.copy2), before2);
  EXPECT_EQ(describe(trio.keep), keptBefore);
  for (const auto& path : {trio.keep, trio.copy1, trio.copy2}) {
    EXPECT_EQ(readFile(path), trio.contents) << path;
    EXPECT_EQ(ownBytes(path), 0) << path;
  }
  // Now that they share blocks, a new scan offers nothing; sharing again succeeds and frees nothing.
  EXPECT_THAT(Dedupe::scan({volume.path()}), IsEmpty());
  outcome = Dedupe::share(listed(trio.keep), listedAll({trio.copy1, trio.copy2}));
  EXPECT_EQ(outcome.failed(), std::nullopt);
  EXPECT_EQ(outcome.bytes, 0);
}

TEST(DedupeReplace, EachCopyThatIsNotExactlyAsExpectedIsLeftAlone) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  TempDir elsewhere;  // on another volume
  struct Case {
    std::string name;
    std::function<void(const Trio&)> arrange;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"missing", [](const Trio& t) { ::unlink(t.copy1.c_str()); }, "missing"},
      {"symlink", [](const Trio& t) { ::unlink(t.copy1.c_str()); EXPECT_EQ(::symlink(t.keep.c_str(), t.copy1.c_str()), 0); },
       "replaced since it was listed"},
      {"fifo", [](const Trio& t) { ::unlink(t.copy1.c_str()); ::mkfifo(t.copy1.c_str(), 0600); },
       "replaced since it was listed"},
      {"immutable", [](const Trio& t) { sh("chattr +i '" + t.copy1 + "'"); }, "locked or protected"},
      {"appendonly", [](const Trio& t) { sh("chattr +a '" + t.copy1 + "'"); }, "locked or protected"},
      {"grown", [](const Trio& t) { writeFile(t.copy1, t.contents + "x"); }, "no longer identical"},
      {"oneByte", [](const Trio& t) { std::string c = t.contents; c[c.size() / 2] ^= 1; writeFile(t.copy1, c); },
       "no longer identical"},
      {"lastByte", [](const Trio& t) { std::string c = t.contents; c.back() ^= 1; writeFile(t.copy1, c); },
       "no longer identical"},
      {"otherUser", [](const Trio& t) { EXPECT_EQ(::chown(t.copy1.c_str(), 65534, 65534), 0); }, "owned by another user"},
  };
  for (const auto& c : cases) {
    if ((c.name == "immutable" || c.name == "appendonly") && !hasTool("chattr")) continue;
    auto trio = makeTrio(volume / c.name);
    const auto keep = listed(trio.keep);
    const auto copies = listedAll({trio.copy1, trio.copy2});
    c.arrange(trio);
    const bool regular = platform::fileStatus(trio.copy1) && platform::fileStatus(trio.copy1)->isRegular();
    const std::string before = regular ? describe(trio.copy1) + quietly(trio.copy1) : "";

    auto outcome = Dedupe::share(keep, copies);
    EXPECT_EQ(outcome.failed(), Failure{"copy1.bin: " + c.reason}) << c.name;
    EXPECT_EQ(outcome.bytes, allocated(trio.copy2)) << c.name << ": only the other copy's blocks";
    if (regular) {
      EXPECT_EQ(describe(trio.copy1) + quietly(trio.copy1), before) << c.name;
      EXPECT_FALSE(sharesExtents(trio.copy1)) << c.name;
    }
    EXPECT_EQ(ownBytes(trio.copy2), 0) << c.name << ": the other copy is still shared";
    sh("chattr -i -a '" + trio.copy1 + "' 2>/dev/null || true");
  }

  auto trio = makeTrio(volume / "self");
  EXPECT_EQ(Dedupe::cloneReplace(listed(trio.keep), listedAll({trio.keep})), Failure{"keep.bin: same file"});
  writeFile(elsewhere / "copy.bin", trio.contents);
  EXPECT_EQ(Dedupe::cloneReplace(listed(trio.keep), listedAll({elsewhere / "copy.bin"})), Failure{"copy.bin: on a different volume"});
}

// Between the scan and the share, the copy's name is given to another file with the same bytes, or
// a folder on the way to it is renamed and a link to a folder holding a file of that name and
// those bytes put in its place. What took the name is left exactly as it was (never opened, no
// block shared), and so is the copy that was listed, which moved away with its folder.
TEST(DedupeReplace, AFileOrFolderSwappedSinceTheScanIsLeftAlone) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const auto contents = bytes(300000, 50);
  const std::string keep = volume / "a/keep.bin", folder = volume / "b/sub", copy = folder + "/copy.bin";
  const std::string other = volume / "elsewhere/copy.bin";
  const struct {
    std::string name;
    std::function<void()> swap;
    std::string reason;
    std::string untouched;  // the file that took the copy's name
  } cases[] = {
      {"file", [&] { ::unlink(copy.c_str()); writeFile(copy, contents); }, "replaced since it was listed", copy},
      {"folder",
       [&] {
         std::filesystem::rename(folder, folder + "-old");
         std::filesystem::create_symlink(volume / "elsewhere", folder);
       },
       "a link took the place of " + folder, other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(volume / "b");
    writeFile(keep, contents);
    writeFile(copy, contents);
    writeFile(other, contents + "x");  // not a twin: the scan finds only the listed pair
    const auto sets = Dedupe::scan({volume.path()});
    ASSERT_EQ(relative(sets, volume.path()), (Sets{{"a/keep.bin", "b/sub/copy.bin"}}));
    writeFile(other, contents);
    c.swap();
    sh("sync");
    const std::string before = describe(c.untouched);

    auto outcome = Dedupe::share(sets);
    EXPECT_EQ(outcome.failed(), Failure{"1 of 1 set not fully shared: copy.bin: " + c.reason});
    EXPECT_EQ(outcome.bytes, 0);
    EXPECT_FALSE(sharesExtents(c.untouched));
    EXPECT_EQ(describe(c.untouched), before);
    if (c.name == "folder") {
      EXPECT_FALSE(sharesExtents(folder + "-old/copy.bin"));
    }
  }
}

// Another program writes to a copy while it is being shared, through write(2) or through a shared
// mapping whose descriptor it closed. It writes each change to the kept file too, so the two keep
// matching and the run keeps sharing them; whatever the interleaving, both files end with exactly
// the bytes written, read back from the disk.
TEST(DedupeReplace, AWriterRacingTheRunNeverLosesAByte) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const std::size_t size = (17u << 20) + 777;  // two steps of sharing
  for (const bool throughMapping : {false, true}) {
    const std::string folder = volume / (throughMapping ? "mapped" : "written");
    auto trio = makeTrio(folder, size, throughMapping ? 31 : 32);
    std::string expected = trio.contents;
    FileHandle keep(::open(trio.keep.c_str(), O_RDWR | O_CLOEXEC));
    FileHandle copy(::open(trio.copy1.c_str(), O_RDWR | O_CLOEXEC));
    char* mapped = nullptr;
    if (throughMapping) {
      mapped = static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, copy.get(), 0));
      ASSERT_NE(mapped, MAP_FAILED);
      copy = FileHandle();  // only the mapping is left
    }
    // Shared once before the writer starts, so its writes go to a file whose blocks are shared.
    ASSERT_EQ(Dedupe::share(listed(trio.keep), listedAll({trio.copy1})).failed(), std::nullopt);
    std::atomic<int> writes{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      std::mt19937 random(throughMapping ? 7 : 8);
      while (!stop) {
        const std::size_t at = random() % size;
        const char value = static_cast<char>(random());
        expected[at] = value;
        ASSERT_EQ(::pwrite(keep.get(), &value, 1, static_cast<off_t>(at)), 1);
        if (mapped) mapped[at] = value;
        else ASSERT_EQ(::pwrite(copy.get(), &value, 1, static_cast<off_t>(at)), 1);
        // Pauses of up to 30 ms leave the run room to share between two writes.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ++writes;
      }
    });
    for (int run = 0; run < 6 || writes < 20; ++run) Dedupe::share(listed(trio.keep), listedAll({trio.copy1}));
    stop = true;
    writer.join();
    if (mapped) {
      ASSERT_EQ(::msync(mapped, size, MS_SYNC), 0);
      ::munmap(mapped, size);
    }
    for (const auto& path : {trio.keep, trio.copy1}) {
      FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::fsync(file.get()), 0);
      platform::dropCachedPages(file.get());
      EXPECT_TRUE(readFile(path) == expected) << path << (throughMapping ? " through a mapping" : " through write");
    }
  }
}

TEST(DedupeReplace, MissingKeptFileTouchesNothing) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  auto trio = makeTrio(volume.path());
  auto ino = inode(trio.copy1);
  ::unlink(trio.keep.c_str());
  EXPECT_EQ(Dedupe::cloneReplace(listed(trio.keep), listedAll({trio.copy1, trio.copy2})), Failure{"keep.bin is missing or changed; rescan"});
  EXPECT_EQ(inode(trio.copy1), ino);
}

TEST(DedupeReplace, FailureSummariesAndFreedBytesOfPartSharedSets) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  auto trio = makeTrio(volume.path());
  const std::string dir = volume.path();
  auto outcome = Dedupe::share(listed(trio.keep), listedAll({trio.copy1, dir + "/gone1", dir + "/gone2"}));
  EXPECT_EQ(outcome.failed(), Failure{"2 of 3 copies skipped: gone1: missing; gone2: missing"});
  EXPECT_EQ(outcome.bytes, allocated(trio.copy1));
  EXPECT_EQ(Dedupe::cloneReplace(listed(trio.keep), listedAll({dir + "/g1", dir + "/g2", trio.copy1, dir + "/g3", dir + "/g4"})),
            Failure{"4 of 5 copies skipped: g1: missing; g2: missing; g3: missing"});

  auto other = makeTrio(volume / "other", 40000, 21);
  std::vector<Dedupe::DupSet> sets = {listedSet({trio.keep, trio.copy2}), listedSet({other.keep, other.copy1, dir + "/nothing"})};
  outcome = Dedupe::share(sets);
  EXPECT_EQ(outcome.failed(), Failure{"1 of 2 sets not fully shared: nothing: missing"});
  EXPECT_EQ(outcome.bytes, allocated(trio.copy2) + allocated(other.copy1));
  EXPECT_EQ(ownBytes(trio.copy2), 0);
}

// A set's copies go to the kernel a group at a time; each copy keeps its own outcome, in whichever
// group and place it is.
TEST(DedupeReplace, EveryCopyOfALargeSetKeepsItsOutcome) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  auto trio = makeTrio(volume.path(), 70000, 42);
  std::vector<std::string> copies;
  ByteCount expected = 0;
  for (int i = 0; i < 40; ++i) {
    copies.push_back(volume / ("copy" + std::to_string(i) + ".bin"));
    std::string contents = trio.contents;
    if (i == 0 || i == 17) contents[i] ^= 1;
    writeFile(copies.back(), contents);
    if (i == 33) {
      ASSERT_EQ(::chown(copies.back().c_str(), 65534, 65534), 0);
    } else if (i != 0 && i != 17) {
      expected += allocated(copies.back());
    }
  }
  auto outcome = Dedupe::share(listed(trio.keep), listedAll(copies));
  EXPECT_EQ(outcome.failed(), Failure{"3 of 40 copies skipped: copy0.bin: no longer identical; copy17.bin: no longer identical; "
                             "copy33.bin: owned by another user"});
  EXPECT_EQ(outcome.bytes, expected);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(ownBytes(copies[static_cast<std::size_t>(i)]) == 0, i != 0 && i != 17 && i != 33) << i;
  }
}

// Sets go to the kernel in batches; each set's outcome must stay with its set across batches.
TEST(DedupeReplace, ManySetsAtOnceEachKeepItsOutcome) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  std::vector<Dedupe::DupSet> sets;
  ByteCount expected = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string contents = bytes(32768, static_cast<unsigned>(1000 + i));
    const std::string keep = volume / ("keep" + std::to_string(i)), copy = volume / ("copy" + std::to_string(i));
    writeFile(keep, contents);
    writeFile(copy, contents);
    if (i == 300) ::unlink(copy.c_str());  // in the second batch
    else expected += allocated(copy);
    sets.push_back(listedSet({keep, copy}));
  }
  auto outcome = Dedupe::share(sets);
  EXPECT_EQ(outcome.failed(), Failure{"1 of 600 sets not fully shared: copy300: missing"});
  EXPECT_EQ(outcome.bytes, expected);
  EXPECT_EQ(ownBytes(volume / "copy599"), 0);
}

TEST(DedupeReplace, VolumeWithoutClones) {
  TempDir dir;
  if (platform::volumeCanClone(dir.path())) GTEST_SKIP() << "the temporary folder's volume can clone";
  auto trio = makeTrio(dir.path());
  auto ino = inode(trio.copy1);
  auto outcome = Dedupe::share(listed(trio.keep), listedAll({trio.copy1, trio.copy2}));
  EXPECT_EQ(outcome.failed(),
            Failure{"2 of 2 copies skipped: copy1.bin: volume doesn't support clones; copy2.bin: volume doesn't support clones"});
  EXPECT_EQ(outcome.bytes, 0);
  EXPECT_EQ(inode(trio.copy1), ino);
  EXPECT_EQ(readFile(trio.copy1), trio.contents);
}

// Older versions left a temporary clone behind when they crashed: a file holding the kept file's
// bytes. Only such a file goes; one that merely has the name stays, and so does one still open.
TEST(DedupeReplace, SweepsOnlyLeftoverClonesOfTheSet) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  auto trio = makeTrio(volume.path());
  const std::string stale = ".orvane-clone-" + platform::newUUID();
  const std::string held = ".orvane-clone-" + platform::newUUID();
  const std::string lookalike = ".orvane-clone-" + platform::newUUID();
  const std::string foreign = ".orvane-clone-notes";
  for (const auto& name : {stale, held, foreign}) writeFile(volume / name, trio.contents);
  std::string mine = trio.contents;
  mine.back() ^= 1;
  writeFile(volume / lookalike, mine);
  HeldOpen user(volume / held, forgetOpenFiles);
  OpenFiles::recent(0);

  EXPECT_EQ(Dedupe::cloneReplace(listed(trio.keep), listedAll({trio.copy1})), std::nullopt);
  auto left = leftovers(volume.path());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {held, lookalike, foreign};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(readFile(volume / lookalike), mine);
}

// The user's notes.db is exchanged with a leftover clone right after the sweep compared the
// leftover at its name: the notes arrive where the leftover was to be unlinked, and go back under
// the name they were swapped into. Nothing of the user's goes, and the set's outcome names the
// leftover that stayed, beside the copy it shared.
TEST(DedupeReplace, TheSweepNeverRemovesAFileSwappedInAfterItsComparison) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  auto trio = makeTrio(volume.path());
  const std::string leftover = volume / (".orvane-clone-" + platform::newUUID()), notes = volume / "notes.db";
  writeFile(leftover, trio.contents);
  writeFile(notes, "the user's notes");
  OpenFiles::recent(0);
  ScopedSeams seams(platform::setMoveSeams, {.afterComparing = [&] {
    ASSERT_EQ(::renameat2(AT_FDCWD, leftover.c_str(), AT_FDCWD, notes.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
  }});
  const Road::Outcome outcome = Dedupe::share(listed(trio.keep), listedAll({trio.copy1}));
  EXPECT_EQ(outcome.failed(),
            Failure{platform::lastComponent(leftover) + " was left alone: what its name holds now isn't what was listed"});
  EXPECT_EQ(outcome.bytes, allocated(trio.copy1)) << "the copy was shared all the same";
  EXPECT_EQ(ownBytes(trio.copy1), 0);
  EXPECT_TRUE(outcome.partial);
  EXPECT_EQ(readFile(leftover), "the user's notes");
  EXPECT_TRUE(readFile(notes) == trio.contents);
}

// The same exchange in a tight loop while the set is shared, round after round: the notes are in
// the folder once each sweep is over, under one name or the other.
TEST(DedupeReplace, AnExchangeInATightLoopNeverLosesTheUsersFile) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const int rounds = 60;
  int lost = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string folder = volume / ("round" + std::to_string(round));
    auto trio = makeTrio(folder, 65536, 30);
    const std::string leftover = folder + "/.orvane-clone-" + platform::newUUID(), notes = folder + "/notes.db";
    writeFile(leftover, trio.contents);
    writeFile(notes, "the user's notes");
    OpenFiles::recent(0);
    {
      const Exchanger exchanger(leftover, notes);
      Dedupe::cloneReplace(listed(trio.keep), listedAll({trio.copy1}));
    }
    lost += filesHolding(folder, "the user's notes") != 1;
  }
  EXPECT_EQ(lost, 0) << "of " << rounds << " rounds";
}

// A program cuts a file short while its copy is being shared. Only what the kernel shared before
// the cut counts as freed, and the reason says the file changed, not that the volume can't clone.
TEST(DedupeReplace, AFileCutShortWhileSharingCountsOnlyWhatWasShared) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const std::int64_t step = std::int64_t{16} << 20;  // one range of sharing
  struct Case {
    std::string name;
    bool cutKept;             // else the copy is cut
    std::int64_t atOffset;    // before the range starting here
    std::int64_t cutTo;
    ByteCount freed;
  };
  const std::vector<Case> cases = {
      {"copyEmptied", false, 0, 0, 0},
      {"copyCutAfterOneRange", false, step, step + 100, step},
      {"keptEmptied", true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto trio = makeTrio(volume / c.name, static_cast<std::size_t>(step) + (1u << 20) + 1234, 40);
    sh("sync");
    Dedupe::setBeforeEachRange([&](int, std::int64_t offset) {
      if (offset == c.atOffset) {
        EXPECT_EQ(::truncate((c.cutKept ? trio.keep : trio.copy1).c_str(), c.cutTo), 0);
      }
    });
    auto outcome = Dedupe::share(listed(trio.keep), listedAll({trio.copy1}));
    Dedupe::setBeforeEachRange(nullptr);
    EXPECT_EQ(outcome.failed(), Failure{"copy1.bin: changed while sharing; skipped"}) << c.name;
    EXPECT_EQ(outcome.bytes, c.freed) << c.name;
    EXPECT_EQ(outcome.partial, c.freed > 0) << c.name;
    const std::string cut = trio.contents.substr(0, static_cast<std::size_t>(c.cutTo));
    EXPECT_TRUE(readFile(c.cutKept ? trio.keep : trio.copy1) == cut) << c.name;
    if (c.cutKept) {
      EXPECT_TRUE(readFile(trio.copy1) == trio.contents) << c.name;
    }
  }
}

// Shares the copies with the file kept, again and again until killed, once it has written the
// file `ready`. Words: ready, the file kept, then the copies.
const Role endlessShare{"endless-share", [](const Words& words) {
  const std::vector<std::string> copies(words.begin() + 2, words.end());
  writeFile(words.at(0), "");
  for (;;) Dedupe::cloneReplace(listed(words.at(1)), listedAll(copies));
  return 0;
}};

// Killing the run at any moment leaves every copy whole.
TEST(DedupeReplace, KilledMidwayLosesNothing) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  auto trio = makeTrio(volume.path(), 2 * 1024 * 1024, 30);
  std::vector<std::string> copies = {trio.copy1, trio.copy2};
  for (int i = 3; i <= 6; ++i) {
    copies.push_back(volume / ("copy" + std::to_string(i) + ".bin"));
    writeFile(copies.back(), trio.contents);
  }
  std::mt19937 random(5);
  for (int round = 0; round < 12; ++round) {
    const std::string ready = volume / "ready";
    ::unlink(ready.c_str());
    Words words = {ready, trio.keep};
    words.insert(words.end(), copies.begin(), copies.end());
    const pid_t child = startCopy(endlessShare, words);
    // Timed from the first share, not from the start of a process that has yet to load.
    const auto ended = [&] {
      siginfo_t info{};
      return ::waitid(P_PID, child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
    };
    while (!exists(ready) && !ended()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (const auto& copy : copies) ASSERT_EQ(readFile(copy), trio.contents) << copy << " in round " << round;
  }
  EXPECT_EQ(Dedupe::cloneReplace(listed(trio.keep), listedAll(copies)), std::nullopt);
  EXPECT_THAT(leftovers(volume.path()), IsEmpty());
}

// ---------------------------------------------------------------- the worker pool

namespace {

// Notes in the file named by ORVANE_POOL_WITNESS that its thread ran, and that it ended.
struct PoolWitness {
  std::string note;
  static std::mutex& lock() {
    static std::mutex lock;
    return lock;
  }
  static void write(const std::string& line) {
    std::lock_guard guard(lock());
    std::ofstream(std::getenv("ORVANE_POOL_WITNESS"), std::ios::app) << line << "\n";
  }
  void leave() {
    if (!note.empty()) return;
    note = "thread " + std::to_string(::gettid()) + " ";
    write(note + "ran");
  }
  ~PoolWitness() {
    if (!note.empty()) write(note + "ended");
  }
};
thread_local PoolWitness poolWitness;

// Three rounds of the deduplicator's loops, in which every thread that takes part leaves its witness.
const Role witnessedLoops{"witnessed-loops", [](const Words&) {
  PoolWitness::lock();  // made before the pool, so it outlasts the pool's end at exit
  for (int round = 0; round < 3; ++round)
    Dedupe::parallel<int>(64, [&](long, char* scratch) -> std::optional<int> {
      scratch[0] = 1;  // every thread has a buffer of its own to write to
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      poolWitness.leave();
      return 1;
    });
  return 0;
}};

}  // namespace

// The deduplicator's loops run on the process's pool, whose workers outlive a loop but not the
// process: at its exit each is joined, so its thread-local buffers are freed and nothing of it is
// left running. A copy of this test program runs loops that leave a witness in every thread that
// took part; each witness notes its thread's end.
TEST(DedupePool, EveryThreadThatRanALoopEndsBeforeTheProcess) {
  TempDir dir;
  const auto run = runCopy(witnessedLoops, {}, {.environment = {{"ORVANE_POOL_WITNESS", dir / "witness"}}});
  ASSERT_TRUE(run.exitedWith(0)) << run.out;
  std::map<std::string, std::set<std::string>> seen;
  std::istringstream lines(readFile(dir / "witness"));
  for (std::string thread, id, what; lines >> thread >> id >> what;) seen[id].insert(what);
  EXPECT_GE(seen.size(), 2u) << "the loops ran on the caller alone";
  for (const auto& [id, what] : seen) EXPECT_EQ(what, (std::set<std::string>{"ended", "ran"})) << "thread " << id;
}

// ---------------------------------------------------------------- the provider

namespace {

// A home folder with its project root on the reflink volume.
struct CloneHome {
  explicit CloneHome(const ReflinkVolume& volume)
      : home("HOME", volume / "home"), config("XDG_CONFIG_HOME", volume / "home/.config"),
        data("XDG_DATA_HOME", volume / "home/.local/share") {
    makeDirs(volume / "home/Code");
    OrvSettings::setRoots({volume / "home/Code/"});
  }
  // The same home for the command line run as a child process.
  static std::map<std::string, std::string> environment(const ReflinkVolume& volume) {
    return {{"HOME", volume / "home"},
            {"XDG_CONFIG_HOME", volume / "home/.config"},
            {"XDG_DATA_HOME", volume / "home/.local/share"}};
  }
  ScopedEnv home, config, data;
};

std::vector<std::string> titles(const ProviderResult& result) {
  std::vector<std::string> names;
  for (const auto& group : result.groups) names.push_back(group->title);
  return names;
}

}  // namespace

TEST(DedupeLoad, SaysSoWhenNoRootCanClone) {
  FixtureHome home;
  if (platform::volumeCanClone(home.path())) GTEST_SKIP() << "the temporary folder's volume can clone";
  writeFile(home / "Code/a/x", bytes(40000, 1));
  writeFile(home / "Code/b/x", bytes(40000, 1));
  OrvSettings::setRoots({home / "Code"});
  auto result = Dedupe::load();
  EXPECT_THAT(result.groups, IsEmpty());
  EXPECT_EQ(result.note, "Duplicate files can only share space on a file system with clones (Btrfs or XFS).");
}

TEST(DedupeLoad, GroupsSetsByOwningProjectsAndFolders) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  CloneHome home(volume);
  const std::string code = volume / "home/Code";
  for (const char* project : {"a", "b", "c"}) writeFile(code + "/" + project + "/.git/HEAD", "ref: main\n");
  auto place = [&](const std::vector<std::string>& paths, std::size_t size, unsigned seed) {
    const std::string contents = bytes(size, seed);
    for (const auto& path : paths) writeFile(code + "/" + path, contents);
  };
  place({"a/one", "a/deep/two"}, 300000, 1);              // inside a: saves 300 KB
  place({"a/s1", "b/s1"}, 100000, 2);                     // a + b
  place({"a/s2", "b/deep/s2"}, 60000, 3);                 // a + b again
  place({"a/t", "b/t", "c/t"}, 40000, 4);                 // a + b + c
  place({"loose", "misc/deep/loose", "misc/x/loose", "misc/y/loose", "misc/z/loose"}, 50000, 5);  // no project

  auto result = Dedupe::load();
  EXPECT_EQ(result.note, std::nullopt);
  ASSERT_EQ(titles(result), (std::vector<std::string>{"a", "Code + misc", "a + b", "a + b + c"}));

  const auto& own = *result.groups[0];
  EXPECT_EQ(own.id, "dedupe:" + code + "/a");
  EXPECT_EQ(own.subtitle, "~/Code/a · 1 duplicate set");
  EXPECT_EQ(own.icon, "square.on.square");
  ASSERT_EQ(own.items().size(), 1u);
  const auto& item = own.items()[0];
  const ByteCount alloc = allocated(code + "/a/one");
  EXPECT_EQ(item.id, "dedupe:" + code + "/a/deep/two");
  EXPECT_EQ(item.name, "two");
  EXPECT_EQ(item.detail, "2 copies · e.g. a/deep/two, a/one");
  EXPECT_EQ(item.size, 2 * alloc);
  EXPECT_EQ(item.freeable, alloc);
  EXPECT_EQ(item.badges, (std::vector<Badge>{{"2 copies", Badge::Tone::info}}));
  EXPECT_TRUE(item.selected);
  EXPECT_EQ(item.revealPath, code + "/a/deep/two");
  EXPECT_EQ(item.restoreHint,
            "Nothing was deleted: 2 identical copies now share disk space as clones. Each file stays in place and "
            "un-shares automatically when edited.");

  const auto& loose = *result.groups[1];
  EXPECT_EQ(loose.subtitle, "Identical files across 2 folders · 1 duplicate set");
  EXPECT_EQ(loose.items()[0].detail, "5 copies · e.g. loose, misc/deep/loose, misc/x/loose, \u2026");

  const auto& pair = *result.groups[2];
  EXPECT_EQ(pair.id, "dedupe:" + code + "/a|" + code + "/b");
  EXPECT_EQ(pair.subtitle, "Identical files across 2 folders · 2 duplicate sets");
  EXPECT_EQ(pair.items()[0].name, "s1");
}

TEST(DedupeLoad, NotesForSkippedRootsAndNothingFound) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  CloneHome home(volume);
  if (::access("/media", W_OK) != 0) GTEST_SKIP() << "/media can't be written here, so no disk folder outside the home can be made";
  // A root outside the home is searched only on a mounted disk's folder.
  TempDir plain("orvane-disk", "/media");
  if (platform::volumeCanClone(plain.path())) GTEST_SKIP() << "the disk folder's volume can clone";
  const std::string code = volume / "home/Code";
  OrvSettings::setRoots({code, plain.path()});
  EXPECT_EQ(Dedupe::load().note,
            "No duplicate files found in your project folders. 1 folder isn't on a file system with clones (Btrfs "
            "or XFS) and was skipped.");
  writeFile(code + "/p/x", bytes(40000, 1));
  writeFile(code + "/p/y", bytes(40000, 1));
  auto result = Dedupe::load();
  EXPECT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.note, "1 folder isn't on a file system with clones (Btrfs or XFS) and was skipped.");
  TempDir second("orvane-disk", "/media");
  OrvSettings::setRoots({code, plain.path(), second.path()});
  EXPECT_EQ(Dedupe::load().note, "2 folders aren't on a file system with clones (Btrfs or XFS) and were skipped.");

  OrvSettings::setRoots({code});
  ASSERT_EQ(result.groups[0]->items()[0].action.perform(), std::nullopt);
  result = Dedupe::load();
  EXPECT_THAT(result.groups, IsEmpty());
  EXPECT_EQ(result.note, "No duplicate files found in your project folders.");
}

TEST(DedupeLoad, MoreThanTwoHundredSetsEndInOneRestItem) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  CloneHome home(volume);
  const std::string project = volume / "home/Code/big";
  writeFile(project + "/package.json", "{}");
  for (int i = 0; i < 230; ++i) {
    const std::string contents = bytes(i == 229 ? 65536 : 32768, static_cast<unsigned>(100 + i));
    writeFile(project + "/a/" + std::to_string(i), contents);
    writeFile(project + "/b/" + std::to_string(i), contents);
  }
  auto result = Dedupe::load();
  ASSERT_EQ(result.groups.size(), 1u);
  const auto& group = *result.groups[0];
  EXPECT_EQ(group.subtitle, "~/Code/big · 230 duplicate sets");
  ASSERT_EQ(group.items().size(), 201u);
  EXPECT_EQ(group.items()[0].name, "229");  // the largest first
  const auto& rest = group.items().back();
  EXPECT_EQ(rest.id, "dedupe-rest:" + project);
  EXPECT_EQ(rest.name, "30 smaller duplicate sets");
  EXPECT_EQ(rest.detail, "60 files, each identical to at least one other");
  EXPECT_EQ(rest.badges, (std::vector<Badge>{{"60 files", Badge::Tone::info}}));
  EXPECT_EQ(rest.revealPath, std::nullopt);
  const ByteCount freeable = 30 * allocated(project + "/a/0");
  EXPECT_EQ(rest.freeable, freeable);
  EXPECT_EQ(rest.size, 2 * freeable);
  EXPECT_EQ(rest.restoreHint, "Nothing was deleted: 60 identical files now share disk space as clones.");

  EXPECT_EQ(rest.action.perform(), std::nullopt);
  EXPECT_EQ(Dedupe::load().groups[0]->subtitle, "~/Code/big · 200 duplicate sets");
}

// The command line end to end: list as JSON, then clean, which records the space in the history.
TEST(DedupeCommand, ListsThenTurnsSetsIntoClones) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  CloneHome home(volume);
  const std::string code = volume / "home/Code";
  const std::string contents = bytes(500000, 42);
  for (const char* path : {"app/.git/HEAD", "lib/.git/HEAD"}) writeFile(code + "/" + path, "ref: main\n");
  for (const char* path : {"app/vendor/blob.bin", "lib/blob.bin", "lib/copy/blob.bin"}) writeFile(code + "/" + path, contents);
  sh("sync");
  const auto env = CloneHome::environment(volume);

  auto listed = runOrvane({"dedupe", "--json"}, env);
  ASSERT_EQ(listed.code, 0) << listed.err;
  auto json = nlohmann::json::parse(listed.out);
  ASSERT_EQ(json["groups"].size(), 1u);
  EXPECT_EQ(json["groups"][0]["title"], "app + lib");
  const ByteCount freeable = json["groups"][0]["items"][0]["freeable"];
  EXPECT_EQ(freeable, 2 * allocated(code + "/lib/blob.bin"));

  auto cleaned = runOrvane({"dedupe", "clean", "--selected", "--yes", "--json"}, env);
  ASSERT_EQ(cleaned.code, 0) << cleaned.out << cleaned.err;
  EXPECT_EQ(nlohmann::json::parse(cleaned.out)["freed"], freeable);
  for (const char* path : {"app/vendor/blob.bin", "lib/blob.bin", "lib/copy/blob.bin"}) {
    EXPECT_EQ(readFile(code + "/" + path), contents) << path;
    EXPECT_TRUE(sharesExtents(code + "/" + path)) << path;
  }
  const std::string history = readFile(volume / "home/.local/share/Orvane/history.json");
  EXPECT_THAT(history, HasSubstr(code + "/app/vendor/blob.bin"));
  EXPECT_THAT(history, HasSubstr(std::to_string(freeable)));

  auto again = runOrvane({"dedupe", "--json"}, env);
  EXPECT_THAT(nlohmann::json::parse(again.out)["groups"], IsEmpty());
}

// One copy of the set can't be shared (another user owns it): the others are, and the run says
// how much that freed and records it, instead of "Freed 0 bytes" and nothing. The listed clean
// (what the screen runs) keeps the set's first path, so the copy that fails is known.
TEST(DedupeCommand, APartlySharedSetReportsAndRecordsWhatItFreed) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  CloneHome home(volume);
  const std::string code = volume / "home/Code";
  const std::string contents = bytes(500000, 43);
  writeFile(code + "/app/.git/HEAD", "ref: main\n");
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) writeFile(code + "/app/" + name, contents);
  ASSERT_EQ(::chown((code + "/app/b.bin").c_str(), 65534, 65534), 0);
  sh("sync");
  const auto env = CloneHome::environment(volume);
  const ByteCount freed = allocated(code + "/app/c.bin");

  auto cleaned = capture([] {
    return CLI::runCommand([] {
      CLI::Args args({"clean", "--selected", "--yes"}, {"json", "selected", "dry-run", "yes"}, {}, 1);
      return CLI::provider("dedupe", Dedupe::load, args);
    });
  });
  EXPECT_EQ(cleaned.code, 1);
  EXPECT_THAT(cleaned.out, HasSubstr("Freed " + byteFormatter(freed) + " (0 items done).\n"
                                     "  failed: a.bin: b.bin: owned by another user\n"));
  EXPECT_EQ(ownBytes(code + "/app/c.bin"), 0);
  EXPECT_FALSE(sharesExtents(code + "/app/b.bin"));
  auto history = nlohmann::json::parse(readFile(volume / "home/.local/share/Orvane/history.json"));
  ASSERT_EQ(history.size(), 1u) << history.dump();
  EXPECT_EQ(history[0]["name"], code + "/app/a.bin");
  EXPECT_EQ(history[0]["bytes"], freed);
  EXPECT_EQ(history[0]["partial"], true);
}

// A clean shares its sets side by side: one set after another leaves every processor but the one
// the kernel compares on idle. A set's work waits at its start until another starts; run one
// after another, none ever sees one start while it waits.
TEST(DedupeCommand, SharesItsSetsSideBySide) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  CloneHome home(volume);
  const std::string code = volume / "home/Code";
  for (const char* project : {"app", "lib"}) writeFile(code + "/" + project + "/.git/HEAD", "ref: main\n");
  for (unsigned set = 0; set < 3; ++set) {
    const std::string contents = bytes(100000, 50 + set);
    for (const char* project : {"app", "lib"}) writeFile(code + "/" + project + "/blob" + std::to_string(set), contents);
  }
  std::mutex lock;
  std::condition_variable arrived;
  int started = 0;
  bool sawAnother = false;
  Road::setSeams({.beforeWork = [&](const Road::Item&) {
    std::unique_lock guard(lock);
    const int mine = ++started;
    arrived.notify_all();
    if (!sawAnother && arrived.wait_for(guard, std::chrono::seconds(2), [&] { return started > mine; })) sawAnother = true;
  }});
  auto cleaned = capture([] {
    return CLI::runCommand([] {
      CLI::Args args({"clean", "--selected", "--yes"}, {"json", "selected", "dry-run", "yes"}, {}, 1);
      return CLI::provider("dedupe", Dedupe::load, args);
    });
  });
  Road::setSeams({});
  EXPECT_EQ(cleaned.code, 0) << cleaned.out << cleaned.err;
  EXPECT_TRUE(sawAnother) << "the sets were shared one after another";
  for (unsigned set = 0; set < 3; ++set)
    for (const char* project : {"app", "lib"})
      EXPECT_TRUE(sharesExtents(code + "/" + project + "/blob" + std::to_string(set))) << project << set;
}

// ---------------------------------------------------------------- sharing while scanning

namespace {

// The items a listing shows, by the path the history records for each: its freeable bytes.
std::map<std::string, ByteCount> listedItems(const nlohmann::json& listing) {
  std::map<std::string, ByteCount> items;
  for (const auto& group : listing["groups"])
    for (const auto& item : group["items"]) items[item["path"]] = item["freeable"];
  return items;
}

std::map<std::string, ByteCount> recordedItems() {
  std::map<std::string, ByteCount> items;
  for (const auto& entry : History::all()) items[entry.name] = entry.bytes;
  return items;
}

Captured sharingClean() {
  return capture([] {
    return CLI::runCommand([] {
      CLI::Args args({"clean", "--selected", "--yes"}, {"json", "selected", "dry-run", "yes"}, {}, 1);
      return CLI::dedupe(Dedupe::load, args);
    });
  });
}

}  // namespace

// `dedupe clean --selected --yes` shares while it scans; what it shares and records is what the
// listing offers, set for set: files read whole at the first look and files read on after it,
// files of one length and first look that differ further on, and files of one length that differ
// at once. Each set is one record, under the path the listing shows, with the bytes it freed.
TEST(DedupeCommand, SharingWhileScanningDoesWhatTheListingOffers) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  CloneHome home(volume);
  const std::string code = volume / "home/Code";
  struct File {
    const char* path;
    std::size_t size;
    unsigned seed;
    bool tailDiffers = false;
  };
  const File files[] = {
      {"app/small.bin", 500000, 1},        {"lib/small.bin", 500000, 1},        {"web/vendor/small.bin", 500000, 1},
      {"app/large.bin", 5000000, 2},       {"lib/large.bin", 5000000, 2},       {"web/large-near.bin", 5000000, 2, true},
      {"app/mid.bin", 3000000, 7},         {"lib/mid.bin", 3000000, 7},
      {"app/same-length.bin", 2000000, 3}, {"lib/same-length.bin", 2000000, 4}, {"web/alone.bin", 700000, 5},
      {"web/pair-a.bin", 40000, 6},        {"web/pair-b.bin", 40000, 6},
  };
  for (const File& file : files) {
    std::string contents = bytes(file.size, file.seed);
    if (file.tailDiffers) contents.back() ^= 1;
    writeFile(code + "/" + file.path, contents);
  }
  sh("sync");
  const auto listing = runOrvane({"dedupe", "--json"}, CloneHome::environment(volume));
  ASSERT_EQ(listing.code, 0) << listing.err;
  const auto listed = listedItems(nlohmann::json::parse(listing.out));
  ASSERT_EQ(listed.size(), 4u) << listing.out;

  const auto cleaned = sharingClean();
  ASSERT_EQ(cleaned.code, 0) << cleaned.out << cleaned.err;
  EXPECT_THAT(cleaned.out, HasSubstr("(4 items done)"));
  EXPECT_EQ(recordedItems(), listed);
  for (const File& file : files) {
    const std::string path = code + "/" + file.path;
    std::string contents = bytes(file.size, file.seed);
    if (file.tailDiffers) contents.back() ^= 1;
    EXPECT_EQ(quietly(path), contents) << file.path;
    const bool twin = file.seed != 3 && file.seed != 4 && file.seed != 5 && !file.tailDiffers;
    EXPECT_EQ(ownBytes(path) == 0, twin) << file.path;
  }
}

// The clean holds the cleanup lock while it scans and shares, not only once a scan is over; a copy
// changed between its reading and its sharing is left alone, and the set is recorded with what
// its other copy freed. Which file the others share with is whichever was read first, so the copy
// that changes is the one being shared when the change comes.
TEST(DedupeCommand, SharingWhileScanningHoldsTheLockAndLeavesAChangedCopyAlone) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  CloneHome home(volume);
  const std::string code = volume / "home/Code";
  const std::string contents = bytes(300000, 44);
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) writeFile(code + "/app/" + name, contents);
  sh("sync");
  std::optional<bool> lockHeld;
  std::string changed;
  // Copies are shared on several threads at once: only the first to get here changes its copy.
  std::mutex first;
  Dedupe::setBeforeEachRange([&](int copy, std::int64_t) {
    std::lock_guard<std::mutex> guard(first);
    if (lockHeld) return;
    lockHeld = CleanupLock::tryTake().busy;
    changed = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(copy)).string();
    FileHandle writer(::open(changed.c_str(), O_WRONLY));
    EXPECT_EQ(::pwrite(writer.get(), "!", 1, 1000), 1);
  });
  const auto cleaned = sharingClean();
  Dedupe::setBeforeEachRange({});

  ASSERT_TRUE(lockHeld) << "nothing was shared";
  EXPECT_TRUE(*lockHeld) << "the cleanup lock was free while the clean shared";
  EXPECT_EQ(cleaned.code, 1) << cleaned.out;
  EXPECT_THAT(cleaned.out, HasSubstr("(0 items done)"));
  EXPECT_THAT(cleaned.out, HasSubstr(platform::lastComponent(changed) + ": no longer identical"));
  ASSERT_THAT(changed, ::testing::StartsWith(code + "/app/"));
  EXPECT_NE(quietly(changed), contents);
  EXPECT_FALSE(sharesExtents(changed));
  const auto entries = History::all();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, code + "/app/a.bin");
  EXPECT_TRUE(entries[0].partial);
  EXPECT_EQ(entries[0].bytes, allocated(code + "/app/a.bin"));
}

