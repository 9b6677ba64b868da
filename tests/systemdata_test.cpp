/*
 * Tests the System Data provider. SystemData::load reads the tools and folders named in a Places
 * value, here all inside a temporary directory and a fixture home, and returns groups of local
 * snapshots, device backups, installers, firmware files and swap. Each test first builds files or
 * a scripted tmutil with the fixtures, then loads and checks group ids, item order, names, badges
 * and actions. snapshotStamp and parseStamp are also checked on their own, as the filter that
 * decides which part of a snapshot name may reach an administrator command.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixtures/Fixtures.h"
#include "fixtures/Results.h"
#include "providers/general/SystemData.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Points all three places that load consults into the temporary directory, so no test reads the
// machine's own tmutil, applications or swap folder; each test then builds only what it needs
// under dir.
SystemData::Places places(const TempDir& dir) {
  return {.tmutil = dir / "tmutil", .applications = dir / "Applications", .vm = dir / "vm"};
}

}  // namespace

// snapshotStamp takes the stamp between the prefix and the .local suffix only when it is made of
// digits and hyphens; a letter, a space, a semicolon or an empty stamp yields nullopt. The
// calendar isn't checked at this stage: a month of 13 passes snapshotStamp, while parseStamp
// rejects it, and the load test below shows such a snapshot still listed under its raw name.
TEST(SystemDataSnapshots, OnlyDigitsAndHyphensReachTheAdministratorCommand) {
  struct Case {
    std::string line;
    std::optional<std::string> stamp;
  };
  for (const auto& c : std::vector<Case>{
           {"com.apple.TimeMachine.2025-03-01-093000.local", "2025-03-01-093000"},
           {"com.apple.TimeMachine.2025-13-01-093000.local", "2025-13-01-093000"},
           {"com.apple.TimeMachine.2025-03-01-09300a.local", std::nullopt},
           {"com.apple.TimeMachine.2025 03.local", std::nullopt},
           {"com.apple.TimeMachine.2025;rm -rf ~.local", std::nullopt},
           {"com.apple.TimeMachine..local", std::nullopt},
           {"Snapshots for disk /:", std::nullopt}})
    EXPECT_EQ(SystemData::snapshotStamp(c.line), c.stamp) << c.line;
  EXPECT_TRUE(SystemData::parseStamp("2025-03-01-093000"));
  EXPECT_FALSE(SystemData::parseStamp("2025-13-01-093000"));
}

// The scripted tmutil prints a header, two valid names (one padded with spaces, which load must
// trim), one with month 13 and one with a letter in its stamp, and on every call it appends its
// arguments, one a line, to the calls file.
TEST(SystemDataSnapshots, ListsNewestFirstAndDeletesThroughAnArgumentVector) {
  FixtureHome home;
  TempDir dir;
  fakeTool(dir.path(), "tmutil",
           "if [ \"$1\" = listlocalsnapshots ]; then\n"
           "echo 'Snapshots for disk /:'\n"
           "echo 'com.apple.TimeMachine.2025-01-02-030405.local'\n"
           "echo '  com.apple.TimeMachine.2025-06-07-080910.local  '\n"
           "echo 'com.apple.TimeMachine.2025-13-01-000000.local'\n"
           "echo 'com.apple.TimeMachine.2025-01-01-00000x.local'\n"
           "fi\n"
           "printf '%s\\n' \"$@\" >> '" + (dir / "calls") + "'");
  // Three items remain, because the letter-stamped line fails snapshotStamp and the month-13 one
  // passes it. Listed newest first, the month-13 stamp compares greatest as text and so leads,
  // keeping its raw name because parseStamp can't read it.
  auto result = SystemData::load(places(dir));
  auto group = findGroup(result, "tm-snapshots");
  ASSERT_TRUE(group);
  ASSERT_EQ(group->items().size(), 3u);
  EXPECT_EQ(group->items()[0].id, "com.apple.TimeMachine.2025-13-01-000000.local");
  EXPECT_EQ(group->items()[0].name, "com.apple.TimeMachine.2025-13-01-000000.local");
  EXPECT_EQ(group->items()[0].detail, "macOS also deletes these automatically when space runs low");
  EXPECT_EQ(group->items()[1].id, "com.apple.TimeMachine.2025-06-07-080910.local");
  // Only the start of the readable name is compared, so the format of its time part is left
  // unchecked.
  EXPECT_EQ(group->items()[1].name.rfind("Snapshot from Jun 7, 2025 at ", 0), 0u) << group->items()[1].name;
  EXPECT_EQ(group->subtitle, "Sizes are unknown because snapshots share data with your disk.");
  const auto& action = group->items()[1].action;
  EXPECT_EQ(action.kind, OrvAction::Kind::admin);
  // The delete is an admin action whose argv holds the tool path, the subcommand and the bare
  // stamp as separate elements, so the snapshot's full name never reaches a shell to be parsed.
  EXPECT_EQ(action.adminArgv, (std::vector<std::string>{dir / "tmutil", "deletelocalsnapshots", "2025-06-07-080910"}));
  // perform is tried only when the test runs as root; the calls file must then show the subcommand
  // and the stamp arriving as two separate arguments.
  if (::geteuid() == 0) {
    EXPECT_EQ(action.perform(), std::nullopt);
    EXPECT_NE(readFile(dir / "calls").find("deletelocalsnapshots\n2025-06-07-080910\n"), std::string::npos);
  }
}

// Builds one real backup folder with both plists, links to a folder outside home, to /, to home
// itself and to home's parent, an empty folder and a hidden one.
TEST(SystemDataBackups, BadgesAndTheLinkRules) {
  FixtureHome home;
  TempDir dir;
  TempDir external("orvane-external");
  std::string backups = home / "Library/Application Support/MobileSync/Backup";
  writeFile(backups + "/abc123/Info.plist",
            R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Device Name</key><string>Ann's iPhone</string>)"
            R"(<key>Product Type</key><string>iPhone15,2</string></dict></plist>)");
  writeFile(backups + "/abc123/Manifest.plist",
            R"(<?xml version="1.0"?><plist version="1.0"><dict><key>IsEncrypted</key><true/></dict></plist>)");
  writeFile(backups + "/abc123/data", std::string(50000, 'd'));
  writeFile(external / "ext/data", std::string(9000, 'e'));
  ASSERT_EQ(::symlink((external / "ext").c_str(), (backups + "/linked").c_str()), 0);
  ASSERT_EQ(::symlink("/", (backups + "/root").c_str()), 0);
  ASSERT_EQ(::symlink(home.path().c_str(), (backups + "/home").c_str()), 0);
  // above is the parent of home, found by cutting the path at its last slash.
  std::string above = home.path().substr(0, home.path().rfind('/'));
  ASSERT_EQ(::symlink(above.c_str(), (backups + "/above").c_str()), 0);
  makeDirs(backups + "/empty");
  writeFile(backups + "/.hidden/data", "x");

  // Only abc123 and the link to the external folder are offered; the empty folder and the hidden
  // one don't appear either.
  auto group = findGroup(SystemData::load(places(dir)), "ios-backups");
  ASSERT_TRUE(group);
  std::vector<std::string> ids;
  for (const auto& item : group->items()) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<std::string>{backups + "/abc123", backups + "/linked"}))
      << "a link to /, to the home folder or above it is never offered";
  // The device name comes from Info.plist; the product type and the encryption flag become info
  // badges, in that order.
  const auto& phone = group->items()[0];
  EXPECT_EQ(phone.name, "Ann's iPhone");
  EXPECT_EQ(phone.badges, (std::vector<Badge>{{"iPhone15,2", Badge::Tone::info}, {"encrypted", Badge::Tone::info}}));
  const auto& linked = group->items()[1];
  EXPECT_EQ(linked.badges, (std::vector<Badge>{{"external", Badge::Tone::info}}));
  // For the linked entry the action removes the link's target rather than the link inside the
  // backups folder, and the item is badged external.
  EXPECT_EQ(linked.action.paths, std::vector<std::string>{external / "ext"});
}

// Fields of a backup's property lists are read with their types checked: a string, a number or a
// dictionary with text where a date or a flag belongs counts as absent, never as a crash.
TEST(SystemDataBackups, MistypedFieldsCountAsAbsent) {
  // Each entry puts a wrong plist type under a known key: a string or a dictionary for the date,
  // integers for the date and the name, a dictionary and an array for the name and the product
  // type.
  const std::string wrong[] = {
      "<key>Last Backup Date</key><string>yesterday</string>",
      "<key>Last Backup Date</key><dict><key>date</key><string>yesterday</string></dict>",
      "<key>Last Backup Date</key><integer>12</integer><key>Device Name</key><integer>7</integer>",
      "<key>Device Name</key><dict/><key>Product Type</key><array/>",
  };
  for (const auto& fields : wrong) {
    SCOPED_TRACE(fields);
    FixtureHome home;
    TempDir dir;
    std::string backup = home / "Library/Application Support/MobileSync/Backup/abc123";
    writeFile(backup + "/Info.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>)" + fields + "</dict></plist>");
    // IsEncrypted is a string here rather than a boolean, so no encrypted badge may appear.
    writeFile(backup + "/Manifest.plist",
              R"(<?xml version="1.0"?><plist version="1.0"><dict><key>IsEncrypted</key><string>yes</string></dict></plist>)");
    writeFile(backup + "/data", std::string(5000, 'd'));
    // The folder is aged three days, which is the age the detail must then report, since the plist
    // date can't be used.
    setAge(backup, 3 * 86400);
    auto group = findGroup(SystemData::load(places(dir)), "ios-backups");
    ASSERT_TRUE(group);
    ASSERT_EQ(group->items().size(), 1u);
    const auto& item = group->items()[0];
    // With no usable Device Name the item falls back to the folder's name.
    EXPECT_EQ(item.name, "abc123");
    EXPECT_EQ(item.detail, "Last backed up 3 days ago · abc123") << "the folder's own date stands in";
    EXPECT_TRUE(item.badges.empty());
  }
}

// A first load with nothing present gives the empty note. Then come an installer with a version
// plist, another with none, an IPSW file with an upper-case extension, a folder with a lower-case
// one, and three 1 MiB allocations in vm.
TEST(SystemDataOthers, InstallersFirmwareSwapAndTheEmptyNote) {
  FixtureHome home;
  TempDir dir;
  EXPECT_EQ(SystemData::load(places(dir)).note, "Nothing large found in System Data.");

  writeFile(dir / "Applications/Install macOS Sonoma.app/Contents/Info.plist",
            R"(<?xml version="1.0"?><plist version="1.0"><dict><key>DTPlatformVersion</key><string>14.0</string></dict></plist>)");
  writeFile(dir / "Applications/Install Xcode.app/x", "x");
  writeFile(home / "Library/iTunes/iPhone Software Updates/iPhone_17.IPSW", std::string(8000, 'f'));
  makeDirs(home / "Library/iTunes/iPad Software Updates/folder.ipsw");
  allocateFile(dir / "vm/swapfile0", 1 << 20);
  allocateFile(dir / "vm/swapfile1", 1 << 20);
  allocateFile(dir / "vm/sleepimage", 1 << 20);
  auto result = SystemData::load(places(dir));
  EXPECT_EQ(result.note, std::nullopt);
  auto installers = findGroup(result, "installers");
  ASSERT_TRUE(installers);
  // Only the installer whose Info.plist gives a platform version is listed, and its detail starts
  // with that version.
  ASSERT_EQ(installers->items().size(), 1u);
  EXPECT_EQ(installers->items()[0].name, "Install macOS Sonoma");
  EXPECT_TRUE(installers->items()[0].selected);
  EXPECT_EQ(installers->items()[0].detail.rfind("macOS 14.0 · Downloaded ", 0), 0u);
  auto ipsw = findGroup(result, "ipsw");
  ASSERT_TRUE(ipsw);
  // The upper-case .IPSW file counts; the folder named .ipsw doesn't.
  ASSERT_EQ(ipsw->items().size(), 1u);
  auto vm = findGroup(result, "vm");
  ASSERT_TRUE(vm);
  // The vm group carries its swap and sleep-image sizes in its subtitle and has no items, so it is
  // placed after the groups that have some.
  EXPECT_EQ(result.groups.back(), vm) << "groups without items come last";
  EXPECT_EQ(vm->subtitle.rfind("Swap ", 0), 0u);
  EXPECT_NE(vm->subtitle.find(" · sleep image "), std::string::npos);
}
