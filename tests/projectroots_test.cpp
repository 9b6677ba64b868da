/*
 * Tests the rule for which folders may be searched for projects. ProjectRoots::check resolves a
 * path and stores it only when it is an existing folder in the home folder or on a mounted disk;
 * otherwise it reports a refusal. ProjectRoots::accepted filters a list through that rule, and
 * ProjectRoots::add merges chosen folders into the current roots. The table tests build real
 * folders and symbolic links under a fixture home, then compare the stored folder and the refusal
 * for each row. The settings test checks that OrvSettings::roots never hands back a refused root
 * and that OrvSafety::canRemove still refuses below one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/ProjectRoots.h"
#include "core/Safety.h"
#include "fixtures/Fixtures.h"
#include "platform/Settings.h"

using namespace orvane;
using namespace orvane::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Refusal = ProjectRoots::Refusal;

// Makes a directory symbolic link at `at` pointing to `target`. std::filesystem throws if it
// can't, so each test uses fresh names.
void link(const std::string& target, const std::string& at) { std::filesystem::create_directory_symlink(target, at); }

// One row of the check table, with `what` printed beside any failure to name the row.
struct CheckCase {
  const char* what;
  std::string path;
  std::optional<std::string> folder;  // what is stored when accepted
  Refusal refusal;
};

}  // namespace

TEST(ProjectRootsCheck, AcceptsOnlyExistingFoldersInTheHomeFolderResolved) {
  FixtureHome home;
  TempDir elsewhere;
  makeDirs(home / "Code/app");
  writeFile(home / "notes.txt", "x");
  // These links sit inside the home, but two resolve to folders outside it. So check must judge
  // where a path leads, not how it is spelled; code-link leads back inside and is stored as
  // home/Code.
  link("/usr", home / "system");
  link(home / "Code", home / "code-link");
  link(elsewhere.path(), home / "elsewhere");

  // "Code/./app/.." resolves to home/Code because the dot is dropped and .. climbs from app.
  // "/media" itself is refused, while a folder on a disk below it is accepted. A relative path and
  // "" are refused as notAFolder rather than resolved against the working directory.
  const std::vector<CheckCase> cases = {
      {"the home folder", home.path(), home.path(), Refusal::none},
      {"a folder in it", home / "Code/app", home / "Code/app", Refusal::none},
      {"stored resolved", home / "Code/./app/..", home / "Code", Refusal::none},
      {"a link to a folder in it", home / "code-link", home / "Code", Refusal::none},
      {"a link in it to /usr", home / "system", std::nullopt, Refusal::outside},
      {"a link in it to another temporary folder", home / "elsewhere", std::nullopt, Refusal::outside},
      {"/usr", "/usr", std::nullopt, Refusal::outside},
      {"/", "/", std::nullopt, Refusal::outside},
      {"/etc", "/etc", std::nullopt, Refusal::outside},
      {"a folder outside the home folder", elsewhere.path(), std::nullopt, Refusal::outside},
      {"/media itself", "/media", std::nullopt, Refusal::outside},
      {"a missing folder", home / "missing", std::nullopt, Refusal::notAFolder},
      {"a file", home / "notes.txt", std::nullopt, Refusal::notAFolder},
      {"a relative path", "Code", std::nullopt, Refusal::notAFolder},
      {"empty", "", std::nullopt, Refusal::notAFolder},
  };
  // Every row is checked alone against the same home.
  for (const auto& c : cases) {
    auto checked = ProjectRoots::check(c.path, home.path());
    EXPECT_EQ(checked.folder, c.folder) << c.what;
    EXPECT_EQ(checked.refusal, c.refusal) << c.what;
  }
}

TEST(ProjectRootsCheck, AHomeOfSlashContainsNothing) {
  // A home of "/" or "" would contain every absolute path, so check must treat such a home as
  // containing nothing.
  EXPECT_EQ(ProjectRoots::check("/usr", "/").refusal, Refusal::outside);
  EXPECT_EQ(ProjectRoots::check("/usr", "").refusal, Refusal::outside);
}

TEST(ProjectRootsCheck, FoldersOnMountedDisksAreAccepted) {
  // The test must create a folder under /media; where the runner can't write there, it is skipped
  // instead of failing.
  if (::access("/media", W_OK) != 0) GTEST_SKIP() << "/media can't be written here, so no disk folder can be made";
  FixtureHome home;
  TempDir disk("orvane-disk", "/media");
  makeDirs(disk / "Work");
  link("/usr", disk / "system");
  EXPECT_EQ(ProjectRoots::check(disk / "Work", home.path()).folder, disk / "Work");
  EXPECT_EQ(ProjectRoots::check(disk / "system", home.path()).refusal, Refusal::outside);
  // accepted keeps the given order and drops refused entries. /usr and the link to /usr go,
  // leaving the disk folder and then the home.
  EXPECT_THAT(ProjectRoots::accepted({disk / "Work", "/usr", disk / "system", home.path()}, home.path()),
              ElementsAre(disk / "Work", home.path()));
}

// A root stored against the rule (by hand, or by an older version) reaches no screen or command:
// the roots every provider reads hold only accepted ones, and the guard still refuses below the
// others. A home folder of "/" is no root either, so nothing searches the whole disk by default.
TEST(ProjectRootsStored, RefusedRootsNeverReachWhatTheProvidersRead) {
  FixtureHome home;
  TempDir elsewhere;
  makeDirs(home / "Code");
  makeDirs(elsewhere / "site/node_modules/dep");
  // Of these, one root lies outside the home, one is /usr and one is missing; roots() returns only
  // home/Code.
  OrvSettings::setRoots({elsewhere.path(), home / "Code", "/usr", home / "missing"});
  EXPECT_THAT(OrvSettings::roots(), ElementsAre(home / "Code"));
  EXPECT_FALSE(OrvSafety::canRemove(elsewhere / "site/node_modules"));
  EXPECT_FALSE(OrvSafety::canRemove("/usr/share/doc"));
  // Allowed even though this node_modules was never created: only the root it lies under matters
  // here.
  EXPECT_TRUE(OrvSafety::canRemove(home / "Code/site/node_modules"));

  OrvSettings::setRoots({elsewhere.path()});
  // Setting only refused folders leaves no roots, not the previous list.
  EXPECT_THAT(OrvSettings::roots(), IsEmpty());
  OrvSettings::setRoots({home.path()});
  EXPECT_THAT(OrvSettings::roots(), ElementsAre(home.path()));

  // With the stored key gone, roots() falls back to a default taken from HOME, set to "/" for the
  // rest of this scope.
  platform::Settings::shared().remove("projectRoots");
  ScopedEnv slash("HOME", "/");
  EXPECT_THAT(OrvSettings::roots(), IsEmpty());
}

TEST(ProjectRootsCheck, RefusalsSayWhy) {
  EXPECT_EQ(ProjectRoots::refusalText("/usr", Refusal::outside),
            "/usr can't be searched for projects: only folders in your home folder or on a mounted disk (in /media, "
            "/run/media or /mnt) can, because Orvane may delete what it finds there.");
  // The message names the path as given, then the reason.
  EXPECT_EQ(ProjectRoots::refusalText("/x", Refusal::notAFolder), "/x isn't a folder, so it can't be searched for projects.");
}

TEST(ProjectRootsAdd, FoldersAreAppendedBesideTheRootsTheyOverlap) {
  FixtureHome home;
  for (const char* folder : {"Code/app", "Code/lib", "Work", "Other"}) makeDirs(home / folder);
  link(home / "Code", home / "code-link");
  const std::string h = home.path(), code = home / "Code", app = home / "Code/app", lib = home / "Code/lib",
                    work = home / "Work", other = home / "Other";

  struct Case {
    const char* what;
    std::vector<std::string> current, chosen, roots;
  };
  // Roots are compared as resolved folders. A chosen folder equal to a current root, even through
  // a link, adds nothing. Nesting never merges roots: a folder inside or around a root is appended
  // after it, and the current list is neither reordered nor pruned. Chosen folders are added one
  // at a time, so the repeated code in the last row is already present when it comes again.
  const std::vector<Case> cases = {
      {"a new folder is appended", {work}, {other}, {work, other}},
      {"an existing root stays where it is", {h + "/Work", other}, {work}, {h + "/Work", other}},
      {"the same folder through a link is no new root", {code}, {home / "code-link"}, {code}},
      {"a folder inside a root leaves that root searched", {h, work}, {code}, {h, work, code}},
      {"a folder around roots is added after them", {app, other, lib}, {code}, {app, other, lib, code}},
      {"the home folder joins the roots inside it", {code, work}, {h}, {code, work, h}},
      {"later choices see earlier ones", {work}, {code, app, code}, {work, code, app}},
  };
  for (const auto& c : cases) {
    auto added = ProjectRoots::add(c.current, c.chosen, h);
    EXPECT_EQ(added.roots, c.roots) << c.what;
    // Every chosen folder exists in the home, so nothing is refused.
    EXPECT_THAT(added.refused, IsEmpty()) << c.what;
  }
}

TEST(ProjectRootsAdd, SaysWhichFoldersWereRefused) {
  FixtureHome home;
  makeDirs(home / "Code/app");
  const std::string code = home / "Code", app = home / "Code/app";
  // Refused folders are reported in the order chosen, while the accepted app still joins the
  // roots.
  auto added = ProjectRoots::add({home.path(), code}, {"/usr", home / "missing", app}, home.path());
  EXPECT_EQ(added.roots, (std::vector<std::string>{home.path(), code, app}));
  ASSERT_EQ(added.refused.size(), 2u);
  // The refused path is reported as given, unresolved.
  EXPECT_EQ(added.refused[0].path, "/usr");
  EXPECT_EQ(added.refused[0].refusal, Refusal::outside);
  // A missing folder inside the home is notAFolder, not outside.
  EXPECT_EQ(added.refused[1].refusal, Refusal::notAFolder);
}
