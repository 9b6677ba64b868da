#include <gtest/gtest.h>
#include <unistd.h>

#include "core/Model.h"
#include "core/Safety.h"
#include "fixtures/Fixtures.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

struct GuardCase {
  const char* what;
  std::string path;  // relative to the fixture home unless absolute
  bool allowed;
};

}  // namespace

TEST(RemovalGuard, AcceptsOnlyTwoLevelsBelowHomeOrARoot) {
  FixtureHome home;
  TempDir root("orvane-root");
  OrvSettings::setRoots({root.path(), root.path() + "/trailing/"});
  writeFile(home / "code/repo/.git/HEAD", "ref");
  writeFile(home / "code/app/node_modules/x", "x");

  const std::vector<GuardCase> cases = {
      {"direct child of home", home / "Library", false},
      {"two levels below home", home / "Library/Caches", true},
      {"deep below home", home / "code/app/node_modules", true},
      {"home itself", home.path(), false},
      {"dot component", home / "Library/.", false},
      {"dot component in the middle", home / "code/./app/node_modules", false},
      {"dot-dot component", home / "code/app/../app/node_modules", false},
      {"dot-dot climbing out", home / "code/app/../../..", false},
      {"folder holding .git", home / "code/repo", false},
      {"inside a repository", home / "code/repo/.git", true},
      {"sibling whose name extends home", home.path() + "-other/a/b", false},
      {"outside every base", "/usr/share/doc", false},
      {"two levels below a root", root / "a/b", true},
      {"direct child of a root", root / "a", false},
      {"root given with a trailing slash never serves", "/nonexistent-root/trailing/a/b", false},
      {"tilde expands to home", "~/Library/Caches", true},
      {"doubled slashes are folded", home.path() + "//Library//Caches", true},
      {"empty path", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OrvSafety::canRemove(c.path), c.allowed) << c.what << ": " << c.path;
}

TEST(RemovalGuard, EmptyRootsLeaveOnlyTheHomeFolder) {
  FixtureHome home;
  TempDir root("orvane-root");
  OrvSettings::setRoots({});
  EXPECT_TRUE(OrvSettings::roots().empty());
  EXPECT_TRUE(OrvSafety::canRemove(home / "a/b"));
  EXPECT_FALSE(OrvSafety::canRemove(root / "a/b"));
}

TEST(RemovalGuard, MissingRootsSettingMeansTheHomeFolder) {
  FixtureHome home;
  EXPECT_EQ(OrvSettings::roots(), std::vector<std::string>{home.path()});
}

TEST(RemovePathsAction, SkipsMissingPathsAndDeletesTheRest) {
  FixtureHome home;
  writeFile(home / "p/build/out.o", "object");
  auto action = OrvAction::removePaths({home / "p/missing", home / "p/build", "~/p/build"});
  EXPECT_EQ(action.perform(), std::nullopt);
  EXPECT_FALSE(exists(home / "p/build"));
}

TEST(RemovePathsAction, StopsAtTheFirstRefusal) {
  FixtureHome home;
  writeFile(home / "Library/x", "x");
  writeFile(home / "p/build/out.o", "object");
  auto action = OrvAction::removePaths({home / "Library", home / "p/build"});
  EXPECT_EQ(action.perform(), "Refused to delete " + (home / "Library"));
  EXPECT_TRUE(exists(home / "p/build/out.o"));
}

TEST(RemovePathsAction, RemovesALinkItselfNeverItsTarget) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  writeFile(outside / "keep", "precious");
  makeDirs(home / "p/cache");
  ASSERT_EQ(::symlink(outside.path().c_str(), (home / "p/cache/link").c_str()), 0);
  EXPECT_EQ(OrvAction::removePaths({home / "p/cache"}).perform(), std::nullopt);
  EXPECT_FALSE(exists(home / "p/cache"));
  EXPECT_EQ(readFile(outside / "keep"), "precious");
}

TEST(RemovePathsAction, NeverFollowsALinkInsideTheAcceptedPath) {
  FixtureHome home;
  TempDir outside("orvane-outside");
  writeFile(outside / "x/keep", "precious");
  makeDirs(home / "p");
  ASSERT_EQ(::symlink(outside.path().c_str(), (home / "p/link").c_str()), 0);
  auto failure = OrvAction::removePaths({home / "p/link/x"}).perform();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->rfind("Couldn't delete x: ", 0), 0u) << *failure;
  EXPECT_EQ(readFile(outside / "x/keep"), "precious");
}

TEST(TrashAction, SkipsDanglingLinksAndMovesTheRest) {
  FixtureHome home;
  writeFile(home / "Downloads/big.iso", "iso");
  makeDirs(home / "p");
  ASSERT_EQ(::symlink("/nonexistent", (home / "p/dangling").c_str()), 0);
  EXPECT_EQ(OrvAction::trash({home / "p/dangling", home / "Downloads/big.iso"}).perform(), std::nullopt);
  EXPECT_TRUE(exists(home / "p/dangling"));
  EXPECT_FALSE(exists(home / "Downloads/big.iso"));
  EXPECT_TRUE(exists(home / ".local/share/Trash/files/big.iso"));
}

TEST(CommandsAction, OnlyTheLastStatusCounts) {
  TempDir dir;
  auto fails = fakeTool(dir.path(), "fails", "echo broken >&2; exit 3");
  auto silent = fakeTool(dir.path(), "silent", "exit 1");
  auto works = fakeTool(dir.path(), "works", "echo fine");
  EXPECT_EQ(OrvAction::run({{fails}, {works}}).perform(), std::nullopt);
  EXPECT_EQ(OrvAction::run({{works}, {fails}}).perform(), "broken");
  EXPECT_EQ(OrvAction::run({{works}, {silent}}).perform(), "silent failed");
  EXPECT_EQ(OrvAction::run({{fakeTool(dir.path(), "out", "echo '  only out  '; exit 1")}}).perform(), "only out");
}

TEST(CommandsAction, ArgumentsReachTheToolUnchanged) {
  TempDir dir;
  auto record = fakeTool(dir.path(), "record", "printf '%s\\n' \"$@\" > \"" + (dir / "args") + "\"");
  EXPECT_EQ(OrvAction::run({{record, "a \"quoted\" \\ word", "$HOME", "; rm -rf /"}}).perform(), std::nullopt);
  EXPECT_EQ(readFile(dir / "args"), "a \"quoted\" \\ word\n$HOME\n; rm -rf /\n");
}

TEST(AdminAction, RunsTheArgumentVectorAsAdministrator) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs the vector directly only as root";
  TempDir dir;
  auto record = fakeTool(dir.path(), "record", "printf '%s\\n' \"$@\" > \"" + (dir / "args") + "\"");
  EXPECT_EQ(OrvAction::admin({record, "x\"y", "a\\b"}).perform(), std::nullopt);
  EXPECT_EQ(readFile(dir / "args"), "x\"y\na\\b\n");
  EXPECT_EQ(OrvAction::admin({fakeTool(dir.path(), "no", "exit 1")}).perform(), "Cancelled");
}

TEST(CustomAction, ItsResultIsTheResult) {
  EXPECT_EQ(OrvAction::custom([] { return std::optional<std::string>("nope"); }).perform(), "nope");
  EXPECT_EQ(OrvAction::custom([] { return std::optional<std::string>(); }).perform(), std::nullopt);
}
