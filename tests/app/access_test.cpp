#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "app/AccessProbe.h"
#include "app/AccessSettings.h"
#include "fixtures/Fixtures.h"
#include "support/QtApp.h"

using namespace orvane;
using namespace orvane::testing;
using Step = platform::FolderStep;
using Kind = AccessProblem::Kind;

namespace {

constexpr unsigned me = 1000, other = 0;

Step folder(const std::string& path, unsigned owner = me, bool enter = true, bool list = true, bool create = true) {
  return {.path = path, .kind = Step::Kind::folder, .owner = owner, .ownerName = owner == me ? "ann" : "root",
          .enter = enter, .list = list, .create = create};
}
Step missing(const std::string& path) { return {.path = path, .kind = Step::Kind::missing}; }
Step notFolder(const std::string& path) { return {.path = path, .kind = Step::Kind::notFolder, .owner = me}; }

}  // namespace

// The first folder on the way that keeps the user out is the one at fault; a folder of someone
// else that lets the user through is no fault.
TEST(AccessDiagnosis, TheFirstFolderInTheWayAndWhatIsWrongWithIt) {
  const std::string h = "/home/ann", share = h + "/.local/share", trash = share + "/Trash", files = trash + "/files";
  struct Case {
    std::string label;
    std::vector<Step> steps;
    std::optional<AccessProblem> problem;
  };
  const std::vector<Case> cases = {
      {"every folder passes", {folder(h), folder(share), folder(trash), folder(files)}, std::nullopt},
      {"someone else's folder that lets the user through",
       {folder(h), folder(share, other, true, false, false), folder(trash), folder(files)}, std::nullopt},
      {"a file where a folder should be", {folder(h), folder(share), notFolder(trash), missing(files)},
       AccessProblem{Kind::notFolder, trash, {}}},
      {"made by root", {folder(h), folder(share), folder(trash, other, false, false, false), missing(files)},
       AccessProblem{Kind::otherOwner, trash, "root"}},
      {"the user's own, shut", {folder(h), folder(share), folder(trash, me, false, false, false), missing(files)},
       AccessProblem{Kind::unreadable, trash, {}}},
      {"the last one can be entered but not listed",
       {folder(h), folder(share), folder(trash), folder(files, me, true, false, true)},
       AccessProblem{Kind::unreadable, files, {}}},
      {"missing below a folder it can't be made in", {folder(h), folder(share, me, true, true, false), missing(trash)},
       AccessProblem{Kind::unwritable, share, {}}},
      {"missing below root's folder", {folder(h), folder(share, other, true, true, false), missing(trash)},
       AccessProblem{Kind::otherOwner, share, "root"}},
      {"missing though it could have been made", {folder(h), folder(share), missing(trash)},
       AccessProblem{Kind::unknown, trash, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnose(c.steps, me), c.problem) << c.label;
}

// What each problem says, the command that mends it (ready to paste, "~" left for the shell to
// expand) and the folder its button opens.
TEST(AccessDiagnosis, TextsCommandsAndTheFolderToOpen) {
  const std::string h = "/home/ann";
  struct Case {
    AccessProblem problem;
    QString text, command, open;
  };
  const Case cases[] = {
      {{Kind::notFolder, h + "/.local/share/Trash"},
       "~/.local/share/Trash is not a folder. Once it's moved aside, Orvane makes the folder anew.",
       "mv ~/.local/share/Trash ~/.local/share/Trash.old", "Open ~/.local/share"},
      {{Kind::otherOwner, h + "/.local/share/Trash", "root"}, "~/.local/share/Trash belongs to root, not to you.",
       "sudo chown -R ann: ~/.local/share/Trash", "Open ~/.local/share"},
      {{Kind::unreadable, h + "/.local"}, "~/.local is yours, but its permissions don't let you read it.",
       "chmod u+rwx ~/.local", "Open ~"},
      {{Kind::unwritable, h + "/my data/share"},
       "~/my data/share is yours, but its permissions don't let you create folders in it.",
       "chmod u+rwx ~/'my data/share'", "Open ~/my data"},
      {{Kind::otherOwner, "/srv/ann's/Trash", "backup"}, "/srv/ann's/Trash belongs to backup, not to you.",
       "sudo chown -R ann: '/srv/ann'\\''s/Trash'", "Open /srv/ann's"},
      {{Kind::unknown, h + "/.local/share/Trash/files"},
       "Orvane can't list ~/.local/share/Trash/files, though its owner and permissions look right. Check the disk it "
       "is on.",
       "", "Open ~/.local/share/Trash"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(problemText(c.problem, h), c.text);
    EXPECT_EQ(mendCommand(c.problem, h, "ann"), c.command);
    EXPECT_EQ(openFolderTitle(c.problem, h), c.open);
  }
}

TEST(FolderSteps, EachFolderOnTheWayAsItIsOnDisk) {
  TempDir dir;
  makeDirs(dir / "a");
  writeFile(dir / "a/file", "x");
  ::symlink("nowhere", (dir / "a/dangling").c_str());
  ::symlink(".", (dir / "a/self").c_str());
  auto kinds = [&](const std::string& path) {
    std::vector<std::pair<std::string, Step::Kind>> found;
    for (const Step& step : platform::folderSteps(dir.path(), path)) found.emplace_back(step.path, step.kind);
    return found;
  };
  using K = Step::Kind;
  using Found = std::vector<std::pair<std::string, K>>;
  EXPECT_EQ(kinds(dir / "a/file/x"), (Found{{dir.path(), K::folder}, {dir / "a", K::folder}, {dir / "a/file", K::notFolder},
                                            {dir / "a/file/x", K::missing}}));
  EXPECT_EQ(kinds(dir / "a/dangling"), (Found{{dir.path(), K::folder}, {dir / "a", K::folder}, {dir / "a/dangling", K::notFolder}}));
  EXPECT_EQ(kinds(dir / "a/self"), (Found{{dir.path(), K::folder}, {dir / "a", K::folder}, {dir / "a/self", K::folder}}));
  EXPECT_EQ(kinds("/elsewhere"), (Found{{dir.path(), K::folder}}));
  const auto top = platform::folderSteps(dir.path(), dir.path());
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].owner, ::geteuid());
  EXPECT_TRUE(top[0].enter && top[0].list && top[0].create);
}

// Root reads everything, so each case runs in a child that has dropped to nobody, in a home
// folder of nobody's where one folder on the way to the Trash is set wrong.
TEST(AccessDiagnosis, WhatAnotherUserMeetsInTheirHome) {
  FixtureHome home;
  const std::string share = home / ".local/share", trash = share + "/Trash";
  struct Case {
    std::string label, made, spoiled;  // what is made (then given to nobody), and how it is set wrong
    std::optional<AccessProblem> problem;
  };
  const std::vector<Case> cases = {
      {"a readable Trash", trash + "/files' '" + trash + "/info", "true", std::nullopt},
      {"a Trash made by root", trash, "chown root: '" + trash + "' && chmod 700 '" + trash + "'",
       AccessProblem{Kind::otherOwner, trash, "root"}},
      {"nobody's own Trash, shut", trash, "chmod 000 '" + trash + "'", AccessProblem{Kind::unreadable, trash, {}}},
      {"no Trash, and no way to make one", share, "chmod 500 '" + share + "'",
       AccessProblem{Kind::unwritable, share, {}}},
  };
  sh("chmod 755 '" + home.path() + "'");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    sh("rm -rf '" + home / ".local" + "' && mkdir -p '" + c.made + "' && chown -R 65534:65534 '" + home.path() +
       "' && " + c.spoiled);
    const BoundedRun run = runBounded([&] {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
      return accessProblem() == c.problem ? 0 : 1;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.code, 0);
    sh("chmod -R u+rwx '" + home / ".local" + "'");
  }
}
