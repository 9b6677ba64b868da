// What runs with the administrator's rights, and what asks for them, comes from the system only.

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "core/Shell.h"
#include "fixtures/Fixtures.h"
#include "fixtures/Outside.h"
#include "fixtures/StandIn.h"
#include "platform/Landlock.h"
#include "platform/Paths.h"
#include "platform/SystemProgram.h"

namespace orvane {
namespace {

using testing::FixtureHome;
using testing::TempDir;

constexpr uid_t nobody = 65534;

void owned(const std::string& path, uid_t user) { ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path; }
void mode(const std::string& path, mode_t bits) { ASSERT_EQ(::chmod(path.c_str(), bits), 0) << path; }

TEST(SystemProgram, OnlyARootProgramThatNoOneElseCanChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "the cases are laid out with other owners by root";
  TempDir dir;  // root's and private, in the sticky /tmp
  const std::string at = dir.path();
  struct Case {
    const char* what;
    std::string path;
    std::function<void(const std::string&)> layOut;
    std::optional<std::string> refusal;  // nullopt: accepted
  };
  const auto program = [](const std::string& path) {
    testing::fakeTool(path.substr(0, path.rfind('/')), path.substr(path.rfind('/') + 1), "exit 0");
  };
  const auto folderThen = [&](mode_t bits, uid_t user) {
    return [=](const std::string& path) {
      program(path);
      const std::string folder = path.substr(0, path.rfind('/'));
      mode(folder, bits);
      owned(folder, user);
    };
  };
  const std::vector<Case> cases = {
      {"root's, 0755", at + "/a/pkexec", program, std::nullopt},
      {"writable by its group", at + "/b/pkexec", [&](const std::string& p) { program(p); mode(p, 0775); },
       at + "/b/pkexec can be changed by users other than root"},
      {"writable by anyone", at + "/c/pkexec", [&](const std::string& p) { program(p); mode(p, 0757); },
       at + "/c/pkexec can be changed by users other than root"},
      {"another user's", at + "/d/pkexec", [&](const std::string& p) { program(p); owned(p, nobody); },
       at + "/d/pkexec doesn't belong to root"},
      {"not executable", at + "/e/pkexec", [&](const std::string& p) { program(p); mode(p, 0644); },
       at + "/e/pkexec is not executable"},
      {"a folder", at + "/f/pkexec", [](const std::string& p) { testing::makeDirs(p); },
       at + "/f/pkexec is not a regular file"},
      {"a link to root's program", at + "/g/pkexec",
       [&](const std::string& p) {
         program(at + "/g/real");
         ASSERT_EQ(::symlink("real", p.c_str()), 0);
       },
       std::nullopt},
      {"a link to another user's program", at + "/h/pkexec",
       [&](const std::string& p) {
         program(at + "/h/real");
         owned(at + "/h/real", nobody);
         ASSERT_EQ(::symlink("real", p.c_str()), 0);
       },
       at + "/h/pkexec doesn't belong to root"},
      {"a link that leads nowhere", at + "/i/pkexec",
       [](const std::string& p) {
         testing::makeDirs(p.substr(0, p.rfind('/')));
         ASSERT_EQ(::symlink("gone", p.c_str()), 0);
       },
       at + "/i/pkexec is a link that leads nowhere"},
      {"in a folder anyone can change", at + "/j/pkexec", folderThen(0777, 0),
       at + "/j/pkexec its folder " + at + "/j can be changed by users other than root"},
      {"in root's sticky folder", at + "/k/pkexec", folderThen(01777, 0), std::nullopt},
      {"in another user's folder", at + "/l/pkexec", folderThen(0755, nobody),
       at + "/l/pkexec its folder " + at + "/l doesn't belong to root"},
      {"in a folder whose parent anyone can change", at + "/m/bin/pkexec",
       [&](const std::string& p) { program(p); mode(at + "/m", 0777); },
       at + "/m/bin/pkexec its folder " + at + "/m can be changed by users other than root"},
      {"named by a relative path", "pkexec", [](const std::string&) {}, "pkexec is not a full path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.layOut(c.path);
    const auto found = platform::systemProgram({at + "/missing/pkexec", c.path});
    EXPECT_EQ(found.path, c.refusal ? std::nullopt : std::optional(c.path));
    EXPECT_EQ(found.refusal, c.refusal ? std::optional(Failure{*c.refusal}) : std::nullopt);
  }
  // The first that passes is taken; nothing there at all is no refusal.
  EXPECT_EQ(platform::systemProgram({at + "/b/pkexec", at + "/a/pkexec"}).path, at + "/a/pkexec");
  const auto none = platform::systemProgram({at + "/missing/pkexec", at + "/missing/too"});
  EXPECT_EQ(none.path, std::nullopt);
  EXPECT_EQ(none.refusal, std::nullopt);
}

enum : int { noNamespace = 3, noUser = 4 };
constexpr const char* succeeded = "(succeeded)";  // what the delete said when it went

// As the user nobody (the user Orvane runs for), in a private mount namespace where /usr/bin (and
// /bin, its link) shows the pkexec of the folder `pkexecLayer` over the system's own or, when that is
// empty, no regular pkexec at all, Orvane's tool search looking in `tools` first: asks for a delete as
// administrator and writes what the answer said to `said`. Words: pkexecLayer, tools, said.
const testing::Role adminAsAnOrdinaryUser{"admin-as-an-ordinary-user", [](const testing::Words& words) {
  const std::string& pkexecLayer = words.at(0);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return int{noNamespace};
  if (!pkexecLayer.empty()) {
    const std::string layers = "lowerdir=" + pkexecLayer + ":/usr/bin";
    if (::mount("overlay", "/usr/bin", "overlay", MS_RDONLY, layers.c_str()) != 0) return int{noNamespace};
  } else {
    for (const char* system : {"/usr/bin/pkexec", "/bin/pkexec"})
      if (testing::exists(system) && ::mount("/dev/null", system, nullptr, MS_BIND, nullptr) != 0)
        return int{noNamespace};
  }
  if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
      ::setresuid(nobody, nobody, nobody) != 0)
    return int{noUser};
  Shell::setExtraSearchPaths({words.at(1)});
  testing::writeFile(words.at(2),
                     OrvAction::admin({"/bin/rm", "-rf", "--", "/nonexistent"}).perform().value_or(Failure{succeeded}).why);
  return 0;
}};

// What the administrator's delete said to nobody with HOME's tree handed over, or why it couldn't
// be asked.
std::string asAnOrdinaryUser(const FixtureHome& home, const std::string& pkexecLayer) {
  testing::sh("chown -R 65534:65534 '" + home.path() + "'");
  const auto run = testing::runCopy(adminAsAnOrdinaryUser, {pkexecLayer, home / "tools", home / "said"});
  if (run.exitedWith(noNamespace)) return "(no mount namespace to lay out pkexec in)";
  if (!run.exitedWith(0)) return "(the child could not run: " + std::to_string(run.status) + ")";
  return testing::readFile(home / "said");
}

// A pkexec that a user's tool dropped where Orvane's tool search looks first is never the one that
// asks for the password; the system's is, and only when nobody but root can change it.
TEST(Administrator, PkexecComesFromTheSystemOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user and lay out the system's pkexec";
  struct Case {
    const char* what;
    std::optional<mode_t> systemPkexec;  // the mode of a root-owned /usr/bin/pkexec, or none there
    std::string said;
    bool systemRan;
  };
  const char* installed = testing::exists("/usr/bin/pkexec") ? "/usr/bin/pkexec"
                          : testing::exists("/bin/pkexec")   ? "/bin/pkexec"
                                                             : nullptr;
  const std::vector<Case> cases = {
      {"none installed", std::nullopt,
       // Where the machine has one, it is covered by /dev/null: no regular file.
       installed ? "Administrator rights are needed, and pkexec isn't run to ask for them: " + std::string(installed) +
                       " is not a regular file."
                 : "Administrator rights are needed, and pkexec, which asks for them, isn't installed (there is no "
                   "/usr/bin/pkexec or /bin/pkexec).",
       false},
      {"the system's", 0755, succeeded, true},
      {"the system's, but its group may change it", 0775,
       "Administrator rights are needed, and pkexec isn't run to ask for them: /usr/bin/pkexec can be changed by "
       "users other than root.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    const std::string lookAlikeRan = home / "look-alike ran", systemArguments = home / "system pkexec ran";
    for (const char* folder : {".local/bin", ".cargo/bin", "tools"})
      testing::fakeTool(home / folder, "pkexec", "touch '" + lookAlikeRan + "'\nexit 0");
    TempDir layer;  // root's; it lends its own mode to /usr/bin in the overlay
    mode(layer.path(), 0755);
    if (c.systemPkexec) {
      mode(testing::fakeTool(layer.path(), "pkexec", "printf '%s\\n' \"$@\" > '" + systemArguments + "'"),
           *c.systemPkexec);
    }
    const std::string said = asAnOrdinaryUser(home, c.systemPkexec ? layer.path() : "");
    if (said == "(no mount namespace to lay out pkexec in)") GTEST_SKIP() << said;
    EXPECT_EQ(said, c.said);
    EXPECT_FALSE(testing::exists(lookAlikeRan));
    EXPECT_EQ(testing::readFile(systemArguments), c.systemRan ? "/bin/rm\n-rf\n--\n/nonexistent\n" : "");
  }
}

// What would run as root is a program of the system's too, on both roads: a tool of the user's
// would run with the rights the password gave.
TEST(Administrator, OnlyASystemProgramRunsAsAdministrator) {
  if (::geteuid() != 0) GTEST_SKIP() << "the road without pkexec is taken by root";
  FixtureHome home;
  const std::string ran = home / "tool ran";
  const std::string tool = testing::fakeTool(home / "tools", "tmutil", "touch '" + ran + "'\nexit 0");
  owned(tool, nobody);
  EXPECT_EQ(OrvAction::admin({tool, "deletelocalsnapshots", "2025-06-07-080910"}).perform(),
            Failure{"Refused to run " + tool + " as administrator: " + tool + " doesn't belong to root."});
  EXPECT_EQ(OrvAction::admin({"rm", "-rf", ran}).perform(),
            Failure{"Refused to run rm as administrator: rm is not a full path."});
  EXPECT_FALSE(testing::exists(ran));
  // The system's own program runs.
  testing::writeFile(home / "stuck", "x");
  EXPECT_EQ(OrvAction::admin({"/bin/rm", "-f", home / "stuck"}).perform(), std::nullopt);
  EXPECT_FALSE(testing::exists(home / "stuck"));
}

// A Trash already root empties: a folder item, a file item and a link item that leads to the
// user's documents, beside another item that stays.
struct RootsTrash {
  FixtureHome home;
  const std::string files = home / ".local/share/Trash/files";
  const std::string folder = files + "/folder", file = files + "/file", link = files + "/link";
  const std::string other = files + "/other/keep", documents = home / "Documents";
  const std::vector<std::string> items = {folder, file, link};

  RootsTrash() {
    testing::allocateFile(folder + "/sub/data", 16 * 1024);
    testing::writeFile(folder + "/top.txt", "x");
    testing::writeFile(file, "file");
    testing::writeFile(other, "another item");
    testing::writeFile(documents + "/notes.txt", "the user's notes\n");
    std::filesystem::create_symlink(documents, link);
  }

  void expectGoneAndTheRestAsItWas() const {
    for (const auto& item : items) EXPECT_FALSE(platform::lexists(item)) << item;
    EXPECT_EQ(testing::readFile(other), "another item");
    EXPECT_EQ(testing::readFile(documents + "/notes.txt"), "the user's notes\n");
    EXPECT_FALSE(testing::exists(documents + "/planted"));
  }
};

// Already root, the command runs held to the items it removes: beneath a folder item it does its
// work, and what it tries beyond (the user's documents, through the link item too, another item,
// another program) the kernel refuses. Orvane removes the items' own entries, the link as itself.
TEST(Administrator, AsRootTheCommandChangesOnlyBeneathItsItems) {
  if (::geteuid() != 0) GTEST_SKIP() << "the road without pkexec is taken by root";
  if (platform::Landlock::abi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  RootsTrash trash;
  TempDir programs;  // root's and private: a program of the system's
  const std::string tool = testing::standIn(programs / "standin",
                                            {"removetree " + trash.folder, "remove " + trash.file,
                                             "remove " + trash.link + "/notes.txt", "remove " + trash.other,
                                             "write " + trash.documents + "/planted",
                                             // Were it run, mkdir would fill the emptied folder again.
                                             "run /usr/bin/mkdir -p " + trash.folder + "/ran"});
  std::vector<std::string> argv = {tool, "-rf", "--"};
  argv.insert(argv.end(), trash.items.begin(), trash.items.end());
  EXPECT_EQ(OrvAction::admin(argv, trash.items).perform(), std::nullopt);
  trash.expectGoneAndTheRestAsItWas();
}

// What root's command runs, or what it is led to run, reads nothing beyond its items (not the
// user's key, nor the password hashes that root could read), reaches none of the session's
// sockets and doesn't learn their addresses from its environment.
TEST(Administrator, AsRootTheCommandReadsAndReachesNothingBeyondItsItems) {
  if (::geteuid() != 0) GTEST_SKIP() << "the road without pkexec is taken by root";
  if (platform::Landlock::abi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  RootsTrash trash;
  testing::Outside outside(trash.home.path());
  std::vector<std::string> steps = outside.steps(trash.folder);
  steps.push_back("read /etc/shadow");
  TempDir programs;  // root's and private: a program of the system's
  const std::string tool = testing::standIn(programs / "standin", steps);
  OrvAction::admin({tool, "-rf", "--", trash.folder}, {trash.folder}).perform();
  outside.expectNothingReached(trash.folder);
  outside.expectEnvironmentCut(trash.folder);
  EXPECT_NE(testing::readFile(trash.folder + "/reach.log").find("read /etc/shadow: Permission denied"), std::string::npos);
}

// The Trash's own command, held the same way, still removes every kind of item.
TEST(Administrator, AsRootTheSystemsRmStillRemovesItsItems) {
  if (::geteuid() != 0) GTEST_SKIP() << "the road without pkexec is taken by root";
  RootsTrash trash;
  std::vector<std::string> argv = {"/bin/rm", "-rf", "--one-file-system", "--"};
  argv.insert(argv.end(), trash.items.begin(), trash.items.end());
  EXPECT_EQ(OrvAction::admin(argv, trash.items).perform(), std::nullopt);
  trash.expectGoneAndTheRestAsItWas();
}

}  // namespace
}  // namespace orvane
