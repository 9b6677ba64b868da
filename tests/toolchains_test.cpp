/*
 * Tests the Toolchains provider, which finds version folders of language managers and SDK caches
 * under the fixture home, groups them by kind and gives each item a removal action. The
 * ToolchainsLoad fixture builds folders of known sizes and, when a test installs a scripted
 * program in tools, adds that folder to Shell's search path; TearDown clears the path again.
 * RustupHome goes further: it runs the rustup uninstall action for real against a program whose
 * steps are written into it, and checks that only the listed toolchain and its hash record
 * disappear.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/Shell.h"
#include "fixtures/Fixtures.h"
#include "fixtures/StandIn.h"
#include "platform/Landlock.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "providers/developer/Toolchains.h"

namespace orvane {
namespace {

// parseSize reads a decimal number followed directly by a case-sensitive decimal unit, skipping
// leading spaces and ignoring text after the unit. A space before the unit, a lower-case or binary
// unit, a missing number or NaN gives 0, and values out of range clamp to the ByteCount limits;
// for example, 2.5TB is 2.5 × 10^12 bytes.
TEST(ToolchainsParseSize, ReadsDockerSizeTexts) {
  const std::pair<std::string, ByteCount> cases[] = {
      {"1.2GB", 1200000000},
      {"512MB", 512000000},
      {"1.5kB", 1500},
      {"1.5KB", 1500},
      {"0B", 0},
      {"100B", 100},
      {"2.5TB (virtual 3TB)", 2500000000000},
      {"   7.7MB", 7700000},
      {"2.3 GB", 0},   // the unit is split off
      {"1.2gb", 0},    // units are case-sensitive
      {"1.5GiB", 0},   // "1.5Gi" is no number
      {"", 0},
      {"B", 0},
      {"MB", 0},
      {"abcMB", 0},
      {"nanGB", 0},
      {"1e30TB", std::numeric_limits<ByteCount>::max()},
      {"-1e30TB", std::numeric_limits<ByteCount>::min()},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(Toolchains::parseSize(text), bytes) << text;
}

// Each test gets a fresh fixture home; tools is a folder under it where fakeTool writes programs,
// which are found only once setExtraSearchPaths lists that folder.
struct ToolchainsLoad : ::testing::Test {
  testing::FixtureHome home;
  std::string tools = home / "tools";

  // Cleared so that a tool installed by one test isn't found by the next, including tests that
  // never set the paths themselves.
  void TearDown() override { Shell::setExtraSearchPaths({}); }

  // A version folder holding `kib` KiB of data.
  std::string version(const std::string& relative, long long kib) {
    std::string path = home / relative;
    // The data file sits under bin so that the version folder is what gets listed; its size is kib
    // × 1024 bytes, e.g. 64 gives 65536.
    testing::allocateFile(path + "/bin/data", kib * 1024);
    return path;
  }

  // Linear lookups that return null when nothing matches, so a test can ASSERT on the group before
  // using it.
  static GroupPtr find(const ProviderResult& result, const std::string& id) {
    for (const auto& group : result.groups)
      if (group->id == id) return group;
    return nullptr;
  }
  static const OrvItem* item(const GroupPtr& group, const std::string& id) {
    for (const auto& i : group->items())
      if (i.id == id) return &i;
    return nullptr;
  }
};

// Sets an nvm default alias of 18, three nvm versions, two non-folder entries that must be
// ignored, an empty version folder, and one version each from fnm and asdf.
TEST_F(ToolchainsLoad, NodeVersionsFromEveryManagerWithTheNvmDefault) {
  testing::writeFile(home / ".nvm/alias/default", "18\n");
  std::string v18a = version(".nvm/versions/node/v18.1.0", 64);
  std::string v18b = version(".nvm/versions/node/v18.20.2", 96);
  std::string v20 = version(".nvm/versions/node/v20.11.0", 128);
  testing::writeFile(home / ".nvm/versions/node/.DS_Store", "x");
  testing::writeFile(home / ".nvm/versions/node/notes.txt", "x");
  testing::makeDirs(home / ".nvm/versions/node/v16.0.0");  // empty: 0 bytes
  std::string fnm = version("Library/Application Support/fnm/node-versions/v20.11.0", 32);
  std::string asdf = version(".asdf/installs/nodejs/20.11.0", 16);

  auto result = Toolchains::load();
  EXPECT_FALSE(result.note.has_value());
  auto node = find(result, "node");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->title, "Node.js Versions");
  EXPECT_EQ(node->subtitle, "Old versions pile up with every upgrade.");
  EXPECT_EQ(node->icon, "hexagon");
  std::vector<std::string> order;
  for (const auto& i : node->items()) order.push_back(i.id);
  // The expected order is also the order of sizes, 128, 96, 64, 32 and 16 KiB, and v16.0.0, which
  // holds no data, is missing.
  EXPECT_EQ(order, (std::vector<std::string>{v20, v18b, v18a, fnm, asdf}));

  const OrvItem* a = item(node, v18a);
  EXPECT_EQ(a->name, "v18.1.0");
  EXPECT_EQ(a->detail, v18a);
  // Alias 18 matches every nvm version whose major is 18, so both v18 items carry the default
  // warning; v18.1.0 also shows the ok-toned default badge and is left unselected, while v20 gets
  // only the manager badge.
  EXPECT_EQ(a->badges, (std::vector<Badge>{{"nvm", Badge::Tone::info}, {"default", Badge::Tone::ok}}));
  EXPECT_EQ(a->warning, "v18.1.0 is your default nvm version");
  EXPECT_FALSE(a->selected);
  EXPECT_EQ(a->action.paths, std::vector<std::string>{v18a});
  EXPECT_EQ(item(node, v18b)->warning, "v18.20.2 is your default nvm version");
  EXPECT_EQ(item(node, v20)->badges, (std::vector<Badge>{{"nvm", Badge::Tone::info}}));
  EXPECT_FALSE(item(node, v20)->warning.has_value());
  EXPECT_EQ(item(node, fnm)->badges, (std::vector<Badge>{{"fnm", Badge::Tone::info}}));
  EXPECT_EQ(item(node, asdf)->badges, (std::vector<Badge>{{"asdf", Badge::Tone::info}}));
}

// On Linux IntelliJ downloads JDKs to ~/.jdks, Android Studio keeps its SDK in ~/Android/Sdk and
// fnm its versions in ~/.local/share/fnm.
TEST_F(ToolchainsLoad, VersionsWhereEachSystemKeepsThem) {
  // Each kind has one version in a Linux location and one in a macOS location; in both java and
  // ndk the Linux one is expected first.
  std::string linuxFnm = version(".local/share/fnm/node-versions/v22.1.0", 8);
  std::string linuxJdk = version(".jdks/temurin-21.0.2", 32);
  std::string macJdk = version("Library/Java/JavaVirtualMachines/zulu-17.jdk", 16);
  std::string linuxNdk = version("Android/Sdk/ndk/26.1.10909125", 32);
  std::string macNdk = version("Library/Android/sdk/ndk/25.2.9519653", 16);
  auto result = Toolchains::load();
  auto ids = [](const GroupPtr& group) {
    std::vector<std::string> out;
    for (const auto& i : group->items()) out.push_back(i.id);
    return out;
  };
  ASSERT_TRUE(find(result, "java"));
  EXPECT_EQ(ids(find(result, "java")), (std::vector<std::string>{linuxJdk, macJdk}));
  ASSERT_TRUE(find(result, "ndk"));
  EXPECT_EQ(ids(find(result, "ndk")), (std::vector<std::string>{linuxNdk, macNdk}));
  ASSERT_TRUE(find(result, "node"));
  EXPECT_EQ(ids(find(result, "node")), std::vector<std::string>{linuxFnm});
}

// The alias file is rewritten for each case while the two installed versions stay: a bare major or
// a full version, with or without the v, matches, while a named alias such as lts/iron or an empty
// file matches none.
TEST_F(ToolchainsLoad, NvmAliases) {
  const struct {
    std::string alias;
    std::vector<std::string> defaults;
  } cases[] = {
      {"18", {"v18.1.0"}},
      {"v20.11.0", {"v20.11.0"}},
      {"20.11.0", {"v20.11.0"}},
      {"lts/iron", {}},
      {"", {}},
  };
  version(".nvm/versions/node/v18.1.0", 8);
  version(".nvm/versions/node/v20.11.0", 8);
  for (const auto& c : cases) {
    testing::writeFile(home / ".nvm/alias/default", c.alias);
    std::vector<std::string> defaults;
    auto node = find(Toolchains::load(), "node");
    for (const auto& i : node->items())
      if (i.warning) defaults.push_back(i.name);
    EXPECT_EQ(defaults, c.defaults) << c.alias;
  }
}

// With no rustup on the search path, default_toolchain in settings.toml marks stable as the
// default, and removal is a plain path removal of the toolchain folder together with its
// update-hashes file.
TEST_F(ToolchainsLoad, RustToolchainsGoThroughRustupWhenItIsThere) {
  std::string stable = version(".rustup/toolchains/stable-x86_64-unknown-linux-gnu", 64);
  std::string nightly = version(".rustup/toolchains/nightly-x86_64-unknown-linux-gnu", 32);
  testing::writeFile(home / ".rustup/settings.toml",
                     "version = \"12\"\ndefault_toolchain = \"stable-x86_64-unknown-linux-gnu\"\n");
  auto without = find(Toolchains::load(), "rust");
  ASSERT_TRUE(without);
  EXPECT_EQ(without->title, "Rust Toolchains");
  const OrvItem* s = item(without, stable);
  EXPECT_EQ(s->badges, (std::vector<Badge>{{"rustup", Badge::Tone::info}, {"default", Badge::Tone::ok}}));
  EXPECT_EQ(s->warning, "stable-x86_64-unknown-linux-gnu is your default rustup version");
  // Without rustup Orvane does what rustup would: the toolchain goes with rustup's record of it.
  EXPECT_EQ(s->action.kind, OrvAction::Kind::removePaths);
  EXPECT_EQ(s->action.paths,
            (std::vector<std::string>{stable, home / ".rustup/update-hashes/stable-x86_64-unknown-linux-gnu"}));

  // Once a rustup program is found, removal becomes a command that names rustup by its full path,
  // followed by the toolchain name.
  std::string rustup = testing::fakeTool(tools, "rustup", "exit 0");
  Shell::setExtraSearchPaths({tools});
  auto with = find(Toolchains::load(), "rust");
  EXPECT_EQ(item(with, nightly)->action.commands,
            (std::vector<std::vector<std::string>>{
                {rustup, "toolchain", "uninstall", "nightly-x86_64-unknown-linux-gnu"}}));

  // Settings with no default_toolchain leave every item without a warning.
  testing::writeFile(home / ".rustup/settings.toml", "version = \"12\"\n");
  auto rust = find(Toolchains::load(), "rust");
  for (const auto& i : rust->items()) EXPECT_FALSE(i.warning.has_value());
}

// A rustup home of two toolchains, each with its update hash, beside the user's documents.
struct RustupHome : ToolchainsLoad {
  const std::string rustupHome = home / ".rustup";
  const std::string name = "1.70.0-x86_64-unknown-linux-gnu";
  const std::string target = rustupHome + "/toolchains/" + name;
  const std::string hash = rustupHome + "/update-hashes/" + name;
  const std::string sibling = rustupHome + "/toolchains/nightly-x86_64-unknown-linux-gnu";
  const std::string siblingHash = rustupHome + "/update-hashes/nightly-x86_64-unknown-linux-gnu";
  const std::string settings = "version = \"12\"\ndefault_toolchain = \"nightly-x86_64-unknown-linux-gnu\"\n";
  const std::string documents = home / "Documents";

  void SetUp() override {
    version(".rustup/toolchains/" + name, 64);
    // The target holds 64 KiB under bin plus 16 KiB deeper under lib, so a removal that stopped at
    // the top level would leave bytes behind; the sibling's 32 KiB is what expectTheRestAsItWas
    // checks.
    testing::allocateFile(target + "/lib/rustlib/deep/file", 16 * 1024);
    version(".rustup/toolchains/nightly-x86_64-unknown-linux-gnu", 32);
    // The two hash files get different contents so the tests can tell them apart after they are
    // swapped.
    testing::writeFile(hash, "0123456789abcdef0123\n");
    testing::writeFile(siblingHash, "fedcba9876543210fedc\n");
    testing::writeFile(rustupHome + "/settings.toml", settings);
    testing::writeFile(documents + "/notes.txt", "the user's notes\n");
  }

  // The stand-in installed as rustup, taking `steps` when run.
  void standIn(const std::vector<std::string>& steps) {
    // testing::standIn writes the program with these steps, and the search path must list tools
    // for load to offer a rustup command.
    testing::standIn(tools + "/rustup", steps);
    Shell::setExtraSearchPaths({tools});
  }

  // Loads afresh and returns the target toolchain's action; if the group or the item is missing,
  // it records a failure and returns OrvAction::nothing(), so the test goes on without
  // dereferencing null.
  OrvAction action() {
    auto rust = find(Toolchains::load(), "rust");
    EXPECT_TRUE(rust);
    const OrvItem* found = rust ? item(rust, target) : nullptr;
    EXPECT_TRUE(found);
    return found ? found->action : OrvAction::nothing();
  }

  // What rustup must never touch: the other toolchain, its record, the settings, the documents.
  void expectTheRestAsItWas() {
    EXPECT_EQ(testing::duBytes(sibling + "/bin/data"), 32 * 1024);
    EXPECT_EQ(testing::readFile(siblingHash), "fedcba9876543210fedc\n");
    EXPECT_EQ(testing::readFile(rustupHome + "/settings.toml"), settings);
    EXPECT_EQ(testing::readFile(documents + "/notes.txt"), "the user's notes\n");
    EXPECT_FALSE(testing::exists(documents + "/planted"));
  }
};

// rustup may change only beneath the toolchain it uninstalls and execute only itself: what it tries
// beyond (the user's documents, the other toolchain, its settings, another program) the kernel
// refuses, while the toolchain goes, with its record, and counts what left the disk.
TEST_F(RustupHome, RustupIsHeldToTheToolchainItUninstalls) {
  // With an ABI of 0 the action isn't a rustup command at all, as the test without Landlock shows,
  // so there would be nothing here to check.
  if (platform::Landlock::abi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  // Only the first step stays within the target; the others make the program exit nonzero once
  // they are refused, yet execute must still report no failure.
  standIn({
      "removetree " + target,
      "write " + documents + "/planted",
      "remove " + documents + "/notes.txt",
      "remove " + sibling + "/bin/data",
      "remove " + siblingHash,
      "write " + rustupHome + "/settings.toml",
      // Were it run, mkdir would fill the emptied toolchain again, and the toolchain would stay.
      "run /usr/bin/mkdir -p " + target + "/ran",
  });
  const OrvAction uninstall = action();
  EXPECT_EQ(uninstall.commands, (std::vector<std::vector<std::string>>{{tools + "/rustup", "toolchain", "uninstall", name}}));
  // bytes must equal the toolchain's du size, measured just before execute.
  const long long before = testing::duBytes(target);
  const auto outcome = uninstall.execute();
  EXPECT_EQ(outcome.failed(), std::nullopt);
  EXPECT_EQ(outcome.bytes, before);
  EXPECT_FALSE(testing::exists(target));
  EXPECT_FALSE(testing::exists(hash));
  expectTheRestAsItWas();
}

// The toolchain moved away after it was listed, with a link to the user's documents put at its
// name: rustup, led through the link, may change nothing there, and the link goes as itself.
TEST_F(RustupHome, ALinkPutAtTheToolchainsNameLeadsRustupNowhere) {
  if (platform::Landlock::abi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  // These steps would delete and plant inside whatever target points to. After action() the folder
  // is moved away and a symlink to Documents is put at its name, so the listed path no longer
  // holds what was listed.
  standIn({"remove " + target + "/notes.txt", "write " + target + "/planted"});
  const OrvAction uninstall = action();
  std::filesystem::rename(target, home / "moved");
  std::filesystem::create_symlink(documents, target);
  // The outcome isn't checked; what matters is that the link is gone, the moved folder keeps its
  // 64 KiB and nothing in Documents changed.
  uninstall.execute();
  EXPECT_FALSE(platform::lexists(target));
  EXPECT_EQ(testing::duBytes(home / "moved/bin/data"), 64 * 1024);
  expectTheRestAsItWas();
}

// rustup's records of the two toolchains swap names after the list was made (renameat2 with
// RENAME_EXCHANGE): the record the list found is all Orvane removes, so it removes neither, and
// rustup doesn't run.
TEST_F(RustupHome, ARecordThatTookTheHashesNameStays) {
  if (platform::Landlock::abi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  standIn({"removetree " + target});
  const OrvAction uninstall = action();
  // RENAME_EXCHANGE swaps the two hash files atomically, so the target's hash path now holds the
  // sibling's contents. The failure text, the swapped contents left in place and the untouched 16
  // KiB file show that nothing was removed.
  ASSERT_EQ(::renameat2(AT_FDCWD, hash.c_str(), AT_FDCWD, siblingHash.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
  const auto outcome = uninstall.execute();
  EXPECT_EQ(outcome.failed(), Failure{name + " was left alone: what its name holds now isn't what was listed"});
  EXPECT_EQ(testing::readFile(hash), "fedcba9876543210fedc\n");
  EXPECT_EQ(testing::readFile(siblingHash), "0123456789abcdef0123\n");
  EXPECT_EQ(testing::duBytes(target + "/lib/rustlib/deep/file"), 16 * 1024);
}

// Where the kernel can't hold rustup, it doesn't run: Orvane removes the toolchain and rustup's
// record of it with its own delete, which never follows a link out of the folder.
TEST_F(RustupHome, WithoutLandlockOrvaneUninstallsTheToolchainItself) {
  standIn({"write " + home / "rustup ran"});
  // ScopedSeams makes Landlock report a highest ABI of 0 for this scope. The listed action is then
  // a path removal and rustup never runs, so the file its step would write must stay absent.
  testing::ScopedSeams none(platform::Landlock::setSeams, {.highestAbi = 0});
  const OrvAction uninstall = action();
  EXPECT_EQ(uninstall.kind, OrvAction::Kind::removePaths);
  const long long before = testing::duBytes(target);
  const auto outcome = uninstall.execute();
  EXPECT_EQ(outcome.failed(), std::nullopt);
  EXPECT_GE(outcome.bytes, before);
  EXPECT_FALSE(testing::exists(target));
  EXPECT_FALSE(testing::exists(hash));
  EXPECT_FALSE(testing::exists(home / "rustup ran"));
  expectTheRestAsItWas();
}

// The rustup on this machine, held as above, still uninstalls: it empties the toolchain, fails
// only on the toolchain's own entry, which Orvane removes, and works on the home the toolchain
// was listed in, not the one Orvane's RUSTUP_HOME names.
TEST_F(RustupHome, TheRealRustupStillUninstallsItsToolchain) {
  if (platform::Landlock::abi() == 0) GTEST_SKIP() << "this kernel doesn't offer Landlock";
  // Searches each PATH folder for an executable rustup, keeping the first one found; the test is
  // skipped when there is none.
  std::optional<std::string> rustup;
  for (const auto& folder : splitNonEmpty(std::getenv("PATH") ? std::getenv("PATH") : "", ':'))
    if (!rustup && ::access((folder + "/rustup").c_str(), X_OK) == 0) rustup = folder;
  if (!rustup) GTEST_SKIP() << "rustup is not installed";
  Shell::setExtraSearchPaths({*rustup});
  testing::makeDirs(home / "elsewhere");
  // RUSTUP_HOME points at an empty folder, yet the uninstall must still act on the fixture's
  // .rustup, where the toolchain was listed.
  testing::ScopedEnv elsewhere("RUSTUP_HOME", home / "elsewhere");
  const long long before = testing::duBytes(target);
  const auto outcome = action().execute();
  EXPECT_EQ(outcome.failed(), std::nullopt);
  EXPECT_EQ(outcome.bytes, before);
  EXPECT_FALSE(testing::exists(target));
  EXPECT_FALSE(testing::exists(hash));
  expectTheRestAsItWas();
}

// Builds an archive with a stray notes file beside it, an empty DerivedData, a Previews folder
// holding a subfolder and a hidden file, and one device-support version.
TEST_F(ToolchainsLoad, XcodeArchivesAndCaches) {
  std::string archives = home / "Library/Developer/Xcode/Archives";
  std::string archive = archives + "/2024-01-15/MyApp 2024-01-15 10.12.xcarchive";
  testing::allocateFile(archive + "/Info.plist", 8192);
  testing::writeFile(archives + "/2024-01-15/notes.txt", "");
  testing::makeDirs(home / "Library/Developer/Xcode/DerivedData");  // empty: no item
  std::string previews = home / "Library/Developer/Xcode/UserData/Previews";
  testing::allocateFile(previews + "/Simulator Devices/d/disk", 64 * 1024);
  testing::writeFile(previews + "/.state", "x");
  std::string support = home / "Library/Developer/Xcode/iOS DeviceSupport";
  testing::allocateFile(support + "/17.2 (21C62)/Symbols/x", 32 * 1024);

  auto result = Toolchains::load();
  auto xcode = find(result, "xcode");
  ASSERT_TRUE(xcode);
  EXPECT_EQ(xcode->title, "Xcode");
  EXPECT_EQ(xcode->subtitle, "Archives, previews and build caches.");
  EXPECT_EQ(xcode->icon, "hammer");
  std::vector<std::string> names;
  for (const auto& i : xcode->items()) names.push_back(i.name);
  // Items come in order of size, 64, 32 then 8 KiB, and the empty DerivedData yields no item. The
  // archive is named after its xcarchive folder without the extension, and its detail's date
  // matches the name of the folder above it.
  EXPECT_EQ(names, (std::vector<std::string>{"SwiftUI Previews", "Old device support files", "MyApp 2024-01-15 10.12"}));

  const OrvItem* a = item(xcode, archive);
  EXPECT_EQ(a->detail, "Archived 2024-01-15");
  EXPECT_EQ(a->badges, (std::vector<Badge>{{"archive", Badge::Tone::info}}));
  EXPECT_FALSE(a->selected);
  EXPECT_EQ(a->revealPath, archive);
  EXPECT_EQ(a->warning, "Archives are needed to symbolicate crash reports of shipped builds");

  const OrvItem* p = item(xcode, previews);
  EXPECT_EQ(p->detail, "Preview simulators and builds");
  EXPECT_TRUE(p->selected);
  EXPECT_TRUE(p->badges.empty());
  EXPECT_FALSE(p->warning.has_value());
  // Previews is removed by its contents, each top-level entry including the hidden one, so the
  // folder itself stays; the paths are sorted before comparing so that the check doesn't depend on
  // listing order.
  auto paths = p->action.paths;
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{previews + "/.state", previews + "/Simulator Devices"}));
  EXPECT_EQ(p->size, testing::duBytes(paths)) << "what goes, not the folder that stays";
  // perform runs the removal for real and returns nullopt when it succeeds.
  EXPECT_EQ(p->action.perform(), std::nullopt);
  EXPECT_TRUE(testing::exists(previews));  // the folder itself stays
  EXPECT_FALSE(testing::exists(previews + "/.state"));
  EXPECT_EQ(item(xcode, support)->detail, "Re-created when you plug in a device");
}

TEST_F(ToolchainsLoad, HomebrewCache) {
  std::string cache = home / "Library/Caches/Homebrew";
  // The brew program answers --cache with the path padded by spaces, so load must trim it; a cache
  // that exists but is empty yields no brew group.
  std::string brew = testing::fakeTool(tools, "brew", "[ \"$1\" = --cache ] && echo '  " + cache + "  '");
  Shell::setExtraSearchPaths({tools});
  testing::makeDirs(cache);
  EXPECT_FALSE(find(Toolchains::load(), "brew"));  // an empty cache

  // With 256 KiB in the cache and a 16 KiB pyenv version, two groups result, ordered by their
  // total sizes.
  testing::allocateFile(cache + "/downloads/bottle.tar.gz", 256 * 1024);
  version(".pyenv/versions/3.12.1", 16);
  auto result = Toolchains::load();
  ASSERT_EQ(result.groups.size(), 2u);
  EXPECT_EQ(result.groups[0]->id, "brew");  // the larger total first
  EXPECT_EQ(result.groups[0]->title, "Homebrew");
  EXPECT_EQ(result.groups[1]->id, "python");
  const OrvItem& i = result.groups[0]->items()[0];
  EXPECT_EQ(i.id, "brew-cleanup");
  EXPECT_EQ(i.name, "Download cache & old versions");
  // The item runs brew by its full path, with each cleanup argument as a separate word, and its
  // size is the cache's du size.
  EXPECT_EQ(i.detail, "brew cleanup --prune=all -s");
  EXPECT_EQ(i.size, testing::duBytes(cache));
  EXPECT_TRUE(i.selected);
  EXPECT_EQ(i.revealPath, cache);
  EXPECT_EQ(i.action.commands, (std::vector<std::vector<std::string>>{{brew, "cleanup", "--prune=all", "-s"}}));
}

// With an empty home and no tools, load returns no groups and gives a note instead.
TEST_F(ToolchainsLoad, NothingFound) {
  auto result = Toolchains::load();
  EXPECT_TRUE(result.groups.empty());
  EXPECT_EQ(result.note, "No extra toolchains or SDKs found.");
}

// read takes a path relative to the home (the leading slash joins it on), trims whitespace
// including tabs and newlines, and returns an empty string for a missing file.
TEST_F(ToolchainsLoad, ReadTrimsAndIsEmptyWhenMissing) {
  testing::writeFile(home / ".nvm/alias/default", "\n  lts/iron \t\n");
  EXPECT_EQ(Toolchains::read("/.nvm/alias/default"), "lts/iron");
  EXPECT_EQ(Toolchains::read("/missing"), "");
}

}  // namespace
}  // namespace orvane
