#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/Fixtures.h"
#include "fixtures/PastedBash.h"
#include "platform/Paths.h"
#include "providers/general/TrashFolders.h"
#include "support/QtApp.h"
#include "ui/AccessProbe.h"
#include "ui/AccessSettings.h"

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
// expand) and the folder its button opens. A command is shown only for a folder the user may
// change: inside the home folder, in a folder of the user's; otherwise the text says why not.
TEST(AccessDiagnosis, TextsCommandsAndTheFolderToOpen) {
  const std::string h = "/home/ann", trash = h + "/.local/share/Trash";
  constexpr auto yours = AccessProblem::Reach::yours;
  struct Case {
    AccessProblem problem;
    QString text, command, open;
  };
  const Case cases[] = {
      {{.kind = Kind::notFolder, .path = trash, .reach = yours, .aside = trash + ".old-2"},
       "~/.local/share/Trash is not a folder. Once it's moved aside, Orvane makes the folder anew. The command moves "
       "it to ~/.local/share/Trash.old-2, a name nothing uses yet, and replaces nothing.",
       "mv -n -T ~/.local/share/Trash ~/.local/share/Trash.old-2", "Open ~/.local/share"},
      {{.kind = Kind::otherOwner, .path = trash, .owner = "root", .reach = yours},
       "~/.local/share/Trash belongs to root, not to you.", "sudo chown -R ann: ~/.local/share/Trash",
       "Open ~/.local/share"},
      {{.kind = Kind::unreadable, .path = h + "/.local", .reach = yours},
       "~/.local is yours, but its permissions don't let you read it.", "chmod u+rwx ~/.local", "Open ~"},
      {{.kind = Kind::unwritable, .path = h + "/my data/share", .reach = yours},
       "~/my data/share is yours, but its permissions don't let you create folders in it.",
       "chmod u+rwx ~/'my data/share'", "Open ~/my data"},
      {{.kind = Kind::otherOwner, .path = h + "/ann's/Trash", .owner = "backup", .reach = yours},
       "~/ann's/Trash belongs to backup, not to you.", "sudo chown -R ann: ~/'ann'\\''s/Trash'", "Open ~/ann's"},
      {{.kind = Kind::unknown, .path = trash + "/files", .reach = yours},
       "Orvane can't list ~/.local/share/Trash/files, though its owner and permissions look right. Check the disk it "
       "is on.",
       "", "Open ~/.local/share/Trash"},
      // No free name beside it: no command either.
      {{.kind = Kind::notFolder, .path = trash, .reach = yours},
       "~/.local/share/Trash is not a folder. Once it's moved aside, Orvane makes the folder anew.", "",
       "Open ~/.local/share"},
      // The folders no command may change.
      {{.kind = Kind::otherOwner, .path = "/", .owner = "root", .reach = AccessProblem::Reach::outsideHome,
        .dataHome = "/"},
       "/ belongs to root, not to you. It is outside your home folder, so Orvane suggests no command that changes "
       "it. Your Trash folder is there because XDG_DATA_HOME is set to /; set it to a folder of yours in your home "
       "folder, usually ~/.local/share, or unset it.",
       "", "Open /"},
      {{.kind = Kind::otherOwner, .path = "/var/lib", .owner = "root", .reach = AccessProblem::Reach::outsideHome,
        .dataHome = "/var/lib"},
       "/var/lib belongs to root, not to you. It is outside your home folder, so Orvane suggests no command that "
       "changes it. Your Trash folder is there because XDG_DATA_HOME is set to /var/lib; set it to a folder of yours "
       "in your home folder, usually ~/.local/share, or unset it.",
       "", "Open /var"},
      {{.kind = Kind::unwritable, .path = "/srv/ann", .reach = AccessProblem::Reach::outsideHome,
        .dataHome = "/srv/ann/data"},
       "/srv/ann is yours, but its permissions don't let you create folders in it. It is outside your home folder, "
       "so Orvane suggests no command that changes it. Your Trash folder is there because XDG_DATA_HOME is set to "
       "/srv/ann/data; set it to a folder of yours in your home folder, usually ~/.local/share, or unset it.",
       "", "Open /srv"},
      {{.kind = Kind::otherOwner, .path = h + "/.local/share", .owner = "root",
        .reach = AccessProblem::Reach::outsideHome, .leadsTo = "/usr/local/share"},
       "~/.local/share belongs to root, not to you. It leads to /usr/local/share, outside your home folder, so Orvane "
       "suggests no command that changes it.",
       "", "Open ~/.local"},
      {{.kind = Kind::otherOwner, .path = h + "/.local/share", .owner = "root",
        .reach = AccessProblem::Reach::parentNotYours, .parentOwner = "root"},
       "~/.local/share belongs to root, not to you. The folder holding it belongs to root, so Orvane suggests no "
       "command that changes it.",
       "", "Open ~/.local"},
      {{.kind = Kind::otherOwner, .path = h, .owner = "root", .reach = AccessProblem::Reach::outsideHome},
       "~ belongs to root, not to you. Orvane suggests no command that changes your home folder itself.", "",
       "Open /home"},
      {{.kind = Kind::unreadable, .path = h + "/.local"}, "~/.local is yours, but its permissions don't let you read it.",
       "", "Open ~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(problemText(c.problem, h), c.text);
    EXPECT_EQ(mendCommand(c.problem, h, "ann"), c.command) << c.problem.path;
    EXPECT_EQ(openFolderTitle(c.problem, h), c.open);
  }
}

// The command for a folder with a crafted name, pasted into an interactive bash after another
// command, does only what it says: the tool it names gets the folder's path as the one argument,
// byte for byte; no earlier command runs again, no brace or glob reaches another folder, nothing
// after a carriage return runs, and no markup in the name changes the command.
TEST(AccessDiagnosis, ACommandPastedIntoBashDoesOnlyWhatItSays) {
  FixtureHome home;
  for (const char* name : {"Documents", "data1", "data2", "x"}) makeDirs(home / name);
  const std::vector<std::string> names = {
      "x!!",          "!-2",          "{Documents,x}", "data[12]",       "data?",         "*",
      "x\rtouch",     "x\ntouch",     "tab\there",     "ann's",          "$(touch y)",    "`touch y`",
      "~root",        "-rf",          "caf\xc3\xa9",   "\xff\xfe",       "<b>x</b>",      "<i>&#39;;touch${IFS}x;&#39;</i>",
      "a\x1b[2Kb",    "\xe2\x80\xae" "fdp"};
  std::vector<std::string> lines = {"mv() { printf '%s\\0' mv \"$@\"; printf '\\n'; }",
                                    "sudo() { printf '%s\\0' sudo \"$@\"; printf '\\n'; }",
                                    "chmod() { printf '%s\\0' chmod \"$@\"; printf '\\n'; }",
                                    "touch() { printf 'ran touch\\n'; }"};
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    const std::string path = home / (name + "/Trash");
    const AccessProblem problems[] = {
        {.kind = Kind::notFolder, .path = path, .reach = AccessProblem::Reach::yours, .aside = path + ".old"},
        {.kind = Kind::otherOwner, .path = path, .owner = "root", .reach = AccessProblem::Reach::yours},
        {.kind = Kind::unwritable, .path = path, .reach = AccessProblem::Reach::yours}};
    for (const AccessProblem& problem : problems) lines.push_back(mendCommand(problem, home.path(), "ann").toStdString());
    using namespace std::string_literals;
    expected.push_back("mv\0-n\0-T\0"s + path + '\0' + path + ".old" + '\0');
    expected.push_back("sudo\0chown\0-R\0ann:\0"s + path + '\0');
    expected.push_back("chmod\0u+rwx\0"s + path + '\0');
  }
  std::string wanted;
  for (const std::string& call : expected) wanted += call + "\n";
  EXPECT_EQ(pasteIntoBash(lines, home.path()), wanted);
  EXPECT_FALSE(exists(home / "y"));
}

TEST(FolderSteps, EachFolderOnTheWayAsItIsOnDisk) {
  TempDir dir;
  makeDirs(dir / "a");
  writeFile(dir / "a/file", "x");
  ASSERT_EQ(::symlink("nowhere", (dir / "a/dangling").c_str()), 0);
  ASSERT_EQ(::symlink(".", (dir / "a/self").c_str()), 0);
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

// As nobody, in the home folder given, with XDG_DATA_HOME set as given: what the user is told and
// the command given must be the ones expected. Words: the home folder, the text, the command, and
// the value of XDG_DATA_HOME when it is set.
const Role toldAsNobody{"told-as-nobody", [](const Words& words) {
  if (words.size() > 3) ::setenv("XDG_DATA_HOME", words[3].c_str(), 1);
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
  const auto problem = accessProblem();
  const QString text = problem ? problemText(*problem, words.at(0)) : QString();
  const QString command = problem ? mendCommand(*problem, words.at(0), "nobody") : QString();
  if (text == QString::fromStdString(words.at(1)) && command == QString::fromStdString(words.at(2))) return 0;
  std::fprintf(stderr, "told: %s\ngiven: %s\n", qPrintable(text), qPrintable(command));
  return 1;
}};

// As nobody, who can make nothing there, with XDG_DATA_HOME the first word: the home Trash's
// "files" folder must be named as the second word.
const Role homeTrashAsNobody{"home-trash-as-nobody", [](const Words& words) {
  ::setenv("XDG_DATA_HOME", words.at(0).c_str(), 1);
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
  const std::string named = TrashFolders::homeTrash().dir;
  if (named == words.at(1)) return 0;
  std::fprintf(stderr, "named: %s\n", named.c_str());
  return 1;
}};

// Root reads everything, so each case runs in a child that has dropped to nobody, in a home
// folder of nobody's where one folder on the way to the Trash is set wrong: what it is told and
// the command it is given. A folder outside the home folder, reached through a link out of it, or
// held by a folder of root's gets no command; a file moved aside goes to a name nothing uses.
TEST(AccessDiagnosis, WhatAnotherUserMeetsInTheirHome) {
  FixtureHome home;
  TempDir outside;
  const std::string local = home / ".local", share = local + "/share", trash = share + "/Trash";
  const std::string noCommand = ", so Orvane suggests no command that changes it.";
  const auto variable = [](const std::string& value) {
    return " Your Trash folder is there because XDG_DATA_HOME is set to " + value +
           "; set it to a folder of yours in your home folder, usually ~/.local/share, or unset it.";
  };
  struct Case {
    std::string label, made, spoiled;  // what is made (then given to nobody), and how it is set wrong
    std::optional<std::string> dataHome;
    std::string text, command;         // both empty: nothing is wrong
  };
  const std::vector<Case> cases = {
      {"a readable Trash", trash + "/files' '" + trash + "/info", "true", {}, "", ""},
      {"a Trash made by root", trash, "chown root: '" + trash + "' && chmod 700 '" + trash + "'", {},
       "~/.local/share/Trash belongs to root, not to you.", "sudo chown -R nobody: ~/.local/share/Trash"},
      {"nobody's own Trash, shut", trash, "chmod 000 '" + trash + "'", {},
       "~/.local/share/Trash is yours, but its permissions don't let you read it.", "chmod u+rwx ~/.local/share/Trash"},
      {"no Trash, and no way to make one", share, "chmod 500 '" + share + "'", {},
       "~/.local/share is yours, but its permissions don't let you create folders in it.", "chmod u+rwx ~/.local/share"},
      {"a file where the Trash should be, beside the user's own Trash.old and Trash.old-2", share,
       "touch '" + trash + "' '" + trash + ".old' && mkdir '" + trash + ".old-2' && chown -R 65534:65534 '" + share + "'", {},
       "~/.local/share/Trash is not a folder. Once it's moved aside, Orvane makes the folder anew. The command moves it "
       "to ~/.local/share/Trash.old-3, a name nothing uses yet, and replaces nothing.",
       "mv -n -T ~/.local/share/Trash ~/.local/share/Trash.old-3"},
      {"root's folder in root's folder", share, "chown root: '" + local + "' '" + share + "'", {},
       "~/.local/share belongs to root, not to you. The folder holding it belongs to root" + noCommand, ""},
      {"a link out of the home folder to root's folders", local,
       "rmdir '" + local + "' && ln -s '" + outside.path() + "' '" + local + "' && mkdir '" + outside / "share" +
           "' && chmod 755 '" + outside.path() + "'",
       {},
       "~/.local/share belongs to root, not to you. It leads to " + outside / "share" + ", outside your home folder" +
           noCommand,
       ""},
      {"XDG_DATA_HOME=/", local, "true", "/",
       "/ belongs to root, not to you. It is outside your home folder" + noCommand + variable("/"), ""},
      {"XDG_DATA_HOME naming a folder of root's that holds root's Trash", local,
       "mkdir -p '" + outside / "data/Trash/files" + "' '" + outside / "data/Trash/info" + "' && chmod 755 '" +
           outside.path() + "' '" + outside / "data" + "' '" + outside / "data/Trash" + "' && chmod 700 '" +
           outside / "data/Trash/files" + "'",
       outside / "data",
       outside / "data/Trash/files" + " belongs to root, not to you. It is outside your home folder" + noCommand +
           variable(outside / "data"),
       ""},
      {"XDG_DATA_HOME=/var/lib", local, "true", "/var/lib",
       "/var/lib belongs to root, not to you. It is outside your home folder" + noCommand + variable("/var/lib"), ""},
      {"XDG_DATA_HOME=/usr/local/share", local, "mkdir -p /usr/local/share", "/usr/local/share",
       "/usr/local/share belongs to root, not to you. It is outside your home folder" + noCommand +
           variable("/usr/local/share"),
       ""},
  };
  sh("chmod 755 '" + home.path() + "'");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // What nobody meets at / depends on whether this machine has a /Trash of its own.
    if (c.dataHome == "/" && platform::lexists("/Trash")) {
      std::printf("[   NOTE   ] %s not tried: this machine has a /Trash\n", c.label.c_str());
      continue;
    }
    sh("rm -rf '" + local + "' && mkdir -p '" + c.made + "' && chown -R 65534:65534 '" + home.path() + "' && " +
       c.spoiled);
    Words words = {home.path(), c.text, c.command};
    if (c.dataHome) words.push_back(*c.dataHome);
    const BoundedRun run = runBounded(toldAsNobody, words);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.code, 0);
    sh("chmod -R u+rwx '" + local + "'");
  }
}

// XDG_DATA_HOME may name the root folder itself, or a folder written with doubled and trailing
// slashes: the Trash's own folders are named as a path of single slashes.
TEST(AccessDiagnosis, TheHomeTrashIsNamedWithSingleSlashes) {
  TempDir outside;  // root's, so nobody makes nothing in it
  for (const auto& [dataHome, files] : std::vector<std::pair<std::string, std::string>>{
           {"/", "/Trash/files"}, {outside.path() + "//data/", outside / "data/Trash/files"}}) {
    SCOPED_TRACE(dataHome);
    const BoundedRun run = runBounded(homeTrashAsNobody, {dataHome, files});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.code, 0);
  }
}
