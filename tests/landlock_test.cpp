#include "platform/Landlock.h"

#include <gtest/gtest.h>
#include <linux/keyctl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures/Fixtures.h"
#include "fixtures/Outside.h"
#include "fixtures/StandIn.h"
#include "platform/Process.h"
#include "platform/CallFilter.h"

// A child started confined may write and read only beneath the folders its rules hold (and read
// what every program needs), execute only the programs they name, open no socket, reach no System
// V IPC object and no keyring of the user's, at every Landlock ABI this kernel offers (the seam
// lowers it, as an older kernel would), with the call filter and without it (as a kernel without
// seccomp); the rest of the process stays free.
namespace orvane {
namespace {

using platform::Landlock::Anchor;
using platform::Landlock::Ruleset;
using testing::TempDir;

// The shell and the programs the scripts below use; `touch` is left out on purpose.
const std::vector<std::string> programs = {"/bin/sh", "/usr/bin/rm", "/usr/bin/mv", "/usr/bin/mkdir", "/usr/bin/ln"};

struct Sandbox {
  TempDir dir;
  std::string inside = dir / "inside";
  std::string outside = dir / "outside";

  Sandbox() {
    testing::writeFile(outside + "/keep.txt", "mine\n");
    testing::makeDirs(inside);
    std::filesystem::create_symlink(outside, inside + "/link");
  }

  std::shared_ptr<const Ruleset> rules(const std::vector<std::string>& writable,
                                       const std::vector<std::string>& allowed = programs) const {
    platform::Landlock::Rules rules{.writableFiles = {"/dev/null"}, .programs = allowed};
    for (const auto& folder : writable) rules.writable.push_back(Anchor::open(folder));
    auto made = Ruleset::make(rules);
    EXPECT_TRUE(made.ruleset) << made.failure.value_or(Failure{}).why;
    return made.ruleset;
  }

  platform::ProcessResult run(const std::string& script, std::shared_ptr<const Ruleset> confinement) const {
    return platform::runProcess({.executable = "/bin/sh",
                                 .arguments = {"-c", "cd '" + dir.path() + "' && " + script},
                                 .environment = {"PATH=/usr/bin:/bin"},
                                 .timeout = 30,
                                 .confinement = std::move(confinement)});
  }
};

int kernelAbi() { return platform::Landlock::abi(); }

testing::ScopedSeams<platform::Landlock::Seams> capped(int abi) {
  return {platform::Landlock::setSeams, {.highestAbi = abi}};
}

TEST(Landlock, AConfinedChildWritesOnlyBeneathItsFoldersAtEveryAbi) {
  const int offered = kernelAbi();
  if (offered == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  constexpr int never = 1000;
  const struct {
    const char* name;
    std::string script;
    int allowedFrom;  // the first ABI that allows it (`never`: none does)
    int deniedFrom;   // the first ABI that handles what it needs and denies it (`never`: none does)
  } cases[] = {
      {"write a file inside", "echo x > inside/new", 1, never},
      {"write to /dev/null", "echo x > /dev/null", 1, never},
      {"make and remove a folder inside", "mkdir inside/d && rm -r inside/d", 1, never},
      {"write outside", "echo x > outside/new", never, never},
      {"write through a link inside that leads outside", "echo x > inside/link/new", never, never},
      {"remove a file outside", "rm outside/keep.txt", never, never},
      {"remove through the link", "rm inside/link/keep.txt", never, never},
      {"move a file from outside in", "mv outside/keep.txt inside/", never, never},
      {"make a symbolic link inside", "ln -s /etc inside/etc", never, never},
      {"run a program the rules don't name", "/usr/bin/touch inside/touched", never, never},
      {"read a file inside", "echo x > inside/f && read line < inside/f", 1, never},
      {"read a file outside", "read line < outside/keep.txt", never, never},
      {"list a folder outside", "set -- outside/*; [ \"$1\" = outside/keep.txt ]", never, never},
      {"read through the link", "read line < inside/link/keep.txt", never, never},
      // What every program needs is the system's, not all of /etc: as root a child could read
      // the password hashes.
      {"read the user names", "read line < /etc/passwd", 1, never},
      {"read the password hashes", "read line < /etc/shadow", never, never},
      {"read what /proc says of another process", "read line < /proc/1/status", never, never},
      // Linking or renaming into another folder is REFER, which ABI 1 always denies (with EXDEV,
      // so mv would copy instead; ln doesn't).
      {"link a file into another folder inside", "mkdir -p inside/a inside/b && echo x > inside/a/f && ln inside/a/f inside/b/f",
       2, never},
      // Signals to processes outside the child's domain are scoped from ABI 6 on.
      {"signal the process that started it", "kill -0 " + std::to_string(::getpid()), 1, 6},
  };
  for (int abi = 1; abi <= offered; ++abi) {
    auto cap = capped(abi);
    ASSERT_EQ(platform::Landlock::abi(), abi);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at ABI " + std::to_string(abi));
      Sandbox box;
      auto confinement = box.rules({box.inside});
      ASSERT_TRUE(confinement);
      EXPECT_EQ(confinement->abi(), abi);
      const auto result = box.run(c.script, confinement);
      ASSERT_FALSE(result.launchError) << result.launchError->why;
      EXPECT_EQ(result.status == 0, abi >= c.allowedFrom && abi < c.deniedFrom) << result.err;
      EXPECT_EQ(testing::readFile(box.outside + "/keep.txt"), "mine\n");
      EXPECT_FALSE(testing::exists(box.outside + "/new"));
    }
  }
}

// A program running inside the confinement (a tool, or one planted where it runs) reaches nothing
// outside its folder: not the key in the home, not the session bus or an ssh-agent on their path
// sockets, not an abstract socket or a TCP port, not the user's System V shared memory, message
// queue or semaphores, not the secret in the user's keyring. With the call filter every such call
// fails with EACCES. Without it (no seccomp) the child has what its ABI scopes: TCP from ABI 4
// (EACCES), abstract sockets from ABI 6 (EPERM), and path sockets and System V objects stay open to
// it; the keyring's secret, asked for by its serial, doesn't, since the child holds only a session
// keyring of its own, but a child that links the user's keyring into that one reads it.
TEST(Landlock, AConfinedChildReadsAndReachesNothingOutsideItsFolders) {
  const int offered = kernelAbi();
  if (offered == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  constexpr int never = 1000;
  const std::string refused = "Permission denied", scoped = "Operation not permitted";
  const struct {
    const char* reach;
    int refusedFrom;   // without the filter, the first ABI that refuses it (`never`: none does)
    std::string error; // what the ABI's refusal says
  } cases[] = {
      {"key", 1, refused},       {"documents", 1, refused}, {"bus", never, ""},       {"agent", never, ""},
      {"socketpair", never, ""}, {"tcp", 4, refused},       {"abstract", 6, scoped},  {"shm", never, ""},
      {"msg", never, ""},        {"sem", never, ""},        {"keyring", 1, refused},  {"linked keyring", never, ""},
  };
  std::vector<bool> filters = {false};
  if (platform::CallFilter::available()) filters.push_back(true);
  for (int abi = 1; abi <= offered; ++abi) {
    for (bool filter : filters) {
      SCOPED_TRACE("ABI " + std::to_string(abi) + (filter ? " with" : " without") + " the call filter");
      auto cap = capped(abi);
      testing::ScopedSeams unfiltered(platform::CallFilter::setSeams, {.unavailable = !filter});
      Sandbox box;
      testing::Outside outside(box.dir / "home");
      const std::string planted = testing::standIn(box.dir / "planted", outside.steps(box.inside));
      auto confinement = box.rules({box.inside}, {planted});
      ASSERT_TRUE(confinement);
      EXPECT_EQ(confinement->filtersCalls(), filter);
      const auto result = platform::runProcess({.executable = planted, .timeout = 30, .confinement = confinement});
      ASSERT_FALSE(result.launchError) << result.launchError->why;
      const auto outcomes = outside.outcomes(box.inside);
      for (const auto& c : cases) {
        SCOPED_TRACE(c.reach);
        if (!outside.tries(c.reach)) continue;  // the kernel offers nothing of the kind
        const std::string expected = filter ? refused : abi >= c.refusedFrom ? c.error : "ok";
        EXPECT_EQ(outcomes.count(c.reach) ? outcomes.at(c.reach) : "(not tried)", expected);
      }
      if (filter) outside.expectNothingReached(box.inside);
    }
  }
  if (filters.size() == 1) GTEST_SKIP() << "this kernel can't filter system calls, so only the ABI's scoping was tried";
}

// The filter reads the system calls of the architecture Orvane is built for; a socket asked for by
// another convention, whose numbers mean other calls, ends the child instead of slipping past.
TEST(Landlock, ASocketCallOfAnotherConventionEndsTheChild) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the other conventions tried are x86-64's";
#else
  if (kernelAbi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  if (!platform::CallFilter::available()) GTEST_SKIP() << "this kernel can't filter system calls";
  std::string untried;
  for (const char* step : {"socket32", "socketx32"}) {
    SCOPED_TRACE(step);
    Sandbox box;
    const std::string planted = testing::standIn(box.dir / "planted", {step});
    // A kernel without the 32-bit entry (or a virtual machine that doesn't pass it on) faults
    // the call before any filter sees it; an x32 call it lacks only fails.
    if (platform::runProcess({.executable = planted, .timeout = 30}).status == SIGSEGV) {
      untried += std::string(untried.empty() ? "untried, as this machine takes no such calls: " : ", ") + step;
      continue;
    }
    const auto result = platform::runProcess({.executable = planted, .timeout = 30, .confinement = box.rules({}, {planted})});
    ASSERT_FALSE(result.launchError) << result.launchError->why;
    EXPECT_EQ(result.status, SIGSYS) << result.err;
  }
  if (!untried.empty()) GTEST_SKIP() << untried;
#endif
}

// The rule holds the folder that was opened: a link or another folder put at its name afterwards
// is outside the rules, and the folder itself stays writable wherever it moved.
TEST(Landlock, ARuleBindsTheFolderOpenedNotItsName) {
  if (kernelAbi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  Sandbox box;
  auto held = Anchor::open(box.inside);
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->namedBy(box.inside));
  std::filesystem::rename(box.inside, box.dir / "moved");
  std::filesystem::create_symlink(box.outside, box.inside);
  EXPECT_FALSE(held->namedBy(box.inside));
  EXPECT_FALSE(Anchor::open(box.inside)) << "a link is never held";
  std::filesystem::create_directory(box.outside + "/below");
  EXPECT_FALSE(Anchor::open(box.inside + "/below")) << "nor what a link on the way leads to";

  auto made = Ruleset::make({.writable = {held}, .programs = programs});
  ASSERT_TRUE(made.ruleset) << made.failure.value_or(Failure{}).why;
  EXPECT_NE(box.run("echo x > inside/new", made.ruleset).status, 0);
  EXPECT_FALSE(testing::exists(box.outside + "/new"));
  EXPECT_EQ(box.run("echo x > moved/new", made.ruleset).status, 0);
  EXPECT_TRUE(testing::exists(box.dir / "moved/new"));
}

// Only the thread that starts the child takes the rules: Orvane itself, and a child started
// without them, may write anywhere afterwards, also while confined children run, and Orvane keeps
// the user's session keyring.
TEST(Landlock, TheRestOfTheProcessStaysFree) {
  if (kernelAbi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  const auto sessionKeyring = [] { return ::syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, KEY_SPEC_SESSION_KEYRING, 0); };
  const long session = sessionKeyring();
  Sandbox box;
  auto confinement = box.rules({box.inside});
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(box.run("echo x > inside/new", confinement).status, 0);
    EXPECT_NE(box.run("echo x > outside/new", confinement).status, 0);
  }
  testing::writeFile(box.outside + "/by-orvane.txt", "free\n");
  EXPECT_EQ(box.run("echo x > outside/new", nullptr).status, 0);
  EXPECT_EQ(box.run("/usr/bin/touch outside/touched", nullptr).status, 0);
  EXPECT_EQ(sessionKeyring(), session);
}

// Tests play an older kernel through the platform's hooks; the program itself reads no switch of
// its environment that would lower a protection (a lower Landlock ABI, no call filter, a walk
// without openat2): none of their names is in the built orvane.
TEST(Landlock, TheBuiltOrvaneReadsNoSwitchThatLowersAProtection) {
  const std::string program = testing::readFile(ORVANE_BINARY);
  for (const char* name : {"ORVANE_LANDLOCK_ABI", "ORVANE_SOCKET_FILTER", "ORVANE_OPENAT2"})
    EXPECT_EQ(program.find(name), std::string::npos) << name;
}

// Where the kernel offers no Landlock nothing is started confined: the rules can't be made.
TEST(Landlock, WithoutLandlockNoRulesetIsMade) {
  auto none = capped(0);
  EXPECT_EQ(platform::Landlock::abi(), 0);
  auto made = Ruleset::make({.programs = programs});
  EXPECT_FALSE(made.ruleset);
  EXPECT_EQ(made.failure, Failure{"this kernel doesn't offer Landlock"});
}

}  // namespace
}  // namespace orvane
