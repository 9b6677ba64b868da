/*
 * Checks the ProviderKit helpers against real temporary folders. children lists a folder's names
 * without dotted ones, and gives nothing for a missing path, a file or an unreadable folder.
 * versionLess orders version texts piece by piece. measure sums the allocated bytes of each group
 * of paths, and keeps hard links shared with another group out of its freeable figure. bySavings
 * and byTotal sort largest first and keep input order for ties.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures/Fixtures.h"
#include "providers/developer/ProviderKit.h"

namespace orvane {
namespace {

using testing::TempDir;

TEST(ProviderKitChildren, ListsVisibleNamesAndIsEmptyWhenUnlistable) {
  TempDir dir;
  testing::writeFile(dir / "folder/a.txt", "a");
  testing::makeDirs(dir / "folder/sub");
  // Dotted names are left out whether they are files or folders.
  testing::writeFile(dir / "folder/.DS_Store", "x");
  testing::makeDirs(dir / "folder/.git");
  auto names = ProviderKit::children(dir / "folder");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub"}));

  EXPECT_TRUE(ProviderKit::children(dir / "missing").empty());
  // A path that names a file lists as empty, the same as a missing one.
  EXPECT_TRUE(ProviderKit::children(dir / "folder/a.txt").empty());
}

// Words: the folder.
const testing::Role childrenAsNobody{"children-as-nobody", [](const testing::Words& words) {
  // The group is dropped first, because once the user id is nobody the process may no longer
  // change its group; 2 keeps a failed drop apart from a wrong listing (1).
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
  return ProviderKit::children(words.at(0)).empty() ? 0 : 1;
}};

TEST(ProviderKitChildren, UnreadableFolderIsEmpty) {
  TempDir dir;
  testing::writeFile(dir / "locked/a", "a");
  ::chmod((dir / "locked").c_str(), 0700);
  ::chmod(dir.path().c_str(), 0755);
  // Root reads everything, so the listing runs in a process that has dropped to nobody.
  const auto run = testing::runCopy(childrenAsNobody, {dir / "locked"});
  // A child killed by a signal fails here instead of yielding a meaningless exit code.
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

struct VersionCase {
  std::string a, b;
  bool less;
};

TEST(ProviderKitVersionLess, OrdersVersionTexts) {
  // Twenty nines exceed the nineteen digits a 64-bit integer holds, so that piece reads as 0 and
  // sorts before 1.
  const std::string nines(20, '9');
  const VersionCase cases[] = {
      {"1.9", "1.10", true},
      {"1.10", "1.9", false},
      {"2023.3", "2023.3.1", true},
      {"2023.3.1", "2023.3", false},
      {"1.0.0", "1.0", true},  // equal numbers: the longer text first
      {"1.0", "1.0.0", false},
      {"1.0", "1.0", false},
      {"abc", "", true},
      {"", "", false},
      {nines, "1", true},  // twenty digits don't fit and count 0
      {"v18.2.0-rc1", "v18.2.0", false},  // rc1 adds a number piece 1
      {"18.2.0-beta", "18.2.0", true},    // a suffix without digits orders first
      {"jdk-17.0.2", "jdk-21", true},
      {"1\u0663", "1", true},  // a piece holding an Arabic-Indic digit reads as 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProviderKit::versionLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(ProviderKitMeasure, SumsEachGroupAndYieldsZeroForNothing) {
  TempDir dir;
  testing::allocateFile(dir / "a/one", 8192);
  testing::allocateFile(dir / "a/two", 4096);
  testing::allocateFile(dir / "b", 16384);
  auto sums = ProviderKit::measure({{dir / "a", dir / "b"}, {}, {dir / "missing"}, {dir / "b"}});
  ASSERT_EQ(sums.size(), 4u);
  // The folder's own blocks count too, hence du for the folder and the plain allocation for the
  // file b.
  long long a = testing::duBytes(dir / "a");
  long long b = testing::allocated(dir / "b");
  EXPECT_EQ(sums[0].size, a + b);
  EXPECT_EQ(sums[0].freeable, a + b);
  EXPECT_EQ(sums[1].size, 0);
  EXPECT_EQ(sums[2].size, 0);
  EXPECT_EQ(sums[2].freeable, 0);
  EXPECT_EQ(sums[3].size, b);
  EXPECT_TRUE(ProviderKit::measure({}).empty());
}

// The paths of one item go together: a file linked only between them is freed with them and
// counted once; linked to a path of another item, it is shared for both.
TEST(ProviderKitMeasure, HardLinksBetweenThePathsOfOneGroupAreFreedWithIt) {
  TempDir dir;
  testing::allocateFile(dir / "app/bin/tool", 64 * 1024);
  testing::makeDirs(dir / "support");
  std::filesystem::create_hard_link(dir / "app/bin/tool", dir / "support/tool");
  std::filesystem::create_hard_link(dir / "app/bin/tool", dir / "cache-tool");
  const long long tool = testing::allocated(dir / "app/bin/tool");

  // The tool's inode has three names. Group 0 holds all three, groups 1 and 2 one each.
  auto sums = ProviderKit::measure({{dir / "app", dir / "support", dir / "cache-tool"}, {dir / "app"}, {dir / "support"}});
  EXPECT_EQ(sums[0].size, testing::duBytes({dir / "app", dir / "support", dir / "cache-tool"}));
  EXPECT_EQ(sums[0].freeable, sums[0].size);
  EXPECT_EQ(sums[1].size, testing::duBytes(dir / "app"));
  // Group 1's size counts the tool, but another group's path still holds its inode, so freeable
  // drops those blocks. With 64 KiB allocated, freeable is size minus 65536.
  EXPECT_EQ(sums[1].freeable, sums[1].size - tool);
  EXPECT_EQ(sums[2].freeable, sums[2].size - tool);
}

// Only id and freeable are set; the remaining fields keep OrvItem's defaults.
OrvItem item(const std::string& id, std::optional<ByteCount> freeable) {
  OrvItem result;
  result.id = id;
  result.freeable = freeable;
  return result;
}

TEST(ProviderKitBySavings, LargestFirstAndStableForTies) {
  auto sorted = ProviderKit::bySavings(
      {item("five", 5), item("absent", std::nullopt), item("seven", 7), item("zero", 0)});
  std::vector<std::string> ids;
  for (const auto& i : sorted) ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"seven", "five", "absent", "zero"}));
}

TEST(ProviderKitByTotal, LargestTotalFirstAndStableForTies) {
  auto group = [](const std::string& id, std::vector<OrvItem> items) {
    return makeGroup(id, id, "", "", std::vector<Badge>{}, std::move(items), std::nullopt,
                     std::nullopt);
  };
  // Totals are 1, 4, 8 and 4; the absent item adds nothing to tie2, and tie1 keeps its place ahead
  // of it.
  auto sorted = ProviderKit::byTotal({group("small", {item("a", 1)}), group("tie1", {item("b", 4)}),
                                      group("big", {item("c", 3), item("d", 5)}),
                                      group("tie2", {item("e", 4), item("f", std::nullopt)})});
  std::vector<std::string> ids;
  for (const auto& g : sorted) ids.push_back(g->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"big", "tie1", "tie2", "small"}));
}

}  // namespace
}  // namespace orvane
