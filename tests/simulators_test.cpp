/*
 * Tests the Simulators provider: runtimeName turning runtime identifiers into display names, and
 * load building groups from xcrun's JSON and from Android emulator and system-image folders in a
 * fixture home. The SimulatorsLoad fixture puts a shell script named xcrun in a tools folder and
 * adds that folder to Shell's search paths for each test; answer writes the JSON that the script
 * prints for the two listing commands. Every other xcrun call an item's action makes is appended
 * to a calls file, so the order of shutdown, delete and erase commands can be checked afterwards.
 */
#include <gtest/gtest.h>

#include "core/Shell.h"
#include "fixtures/Fixtures.h"
#include "providers/developer/Simulators.h"

namespace orvane {
namespace {

using testing::FixtureHome;

// Where Xcode's simulators aren't listed: on Linux, where Xcode can't run, the note says so, and
// that nothing else was found only when nothing else is listed.
const std::string noXcode = "iOS simulators need Xcode, which runs only on macOS.";
// Expected when the device listing can't be read and the fixture home holds no Android folders:
// the Xcode sentence followed by the second one.
const std::string nothingAtAll = noXcode + " No Android emulators or system images were found either.";

TEST(SimulatorsRuntimeName, TurnsIdentifiersIntoNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"com.apple.CoreSimulator.SimRuntime.iOS-17-2", "iOS 17.2"},
      {"com.apple.CoreSimulator.SimRuntime.watchOS-10-2", "watchOS 10.2"},
      {"com.apple.CoreSimulator.SimRuntime.xrOS-1-0-1", "xrOS 1.0.1"},
      {"iOS--17", "iOS 17"},
      {"com.example.foo", "foo"},
      {"foo", "foo"},
  };
  // The prefix up to the last dot is dropped and dashes become the version's dots, so "xrOS-1-0-1"
  // gives "xrOS 1.0.1"; the doubled dash in "iOS--17" leaves no empty part, and a name without a
  // dot or dash stays as it is.
  for (const auto& [identifier, name] : cases) EXPECT_EQ(Simulators::runtimeName(identifier), name);
}

// A fixture home with a fake xcrun that prints the files devices.json and runtimes.json and logs
// every other call.
struct SimulatorsLoad : ::testing::Test {
  FixtureHome home;
  std::string tools = home / "tools";
  std::string devices = home / "Library/Developer/CoreSimulator/Devices";

  void SetUp() override {
    // The script matches its whole argument string. Because cat's errors go to /dev/null, a
    // missing JSON file yields empty output, which load has to treat like unreadable output.
    testing::fakeTool(tools, "xcrun",
                      "case \"$*\" in\n"
                      "  'simctl list devices -j') cat '" + tools + "/devices.json' 2>/dev/null;;\n"
                      "  'simctl runtime list -j') cat '" + tools + "/runtimes.json' 2>/dev/null;;\n"
                      "  *) echo \"$*\" >> '" + tools + "/calls';;\n"
                      "esac");
    // Lets "xcrun" resolve to the fake; TearDown clears the extra paths so later tests can't find
    // it.
    Shell::setExtraSearchPaths({tools});
  }
  void TearDown() override { Shell::setExtraSearchPaths({}); }

  // The runtime list defaults to an empty file, which load reads as no runtimes.
  void answer(const std::string& deviceList, const std::string& runtimeList = "") {
    testing::writeFile(tools + "/devices.json", deviceList);
    testing::writeFile(tools + "/runtimes.json", runtimeList);
  }

  // Keeps the result's order, so assertions on it check both which groups exist and their order.
  static std::vector<std::string> ids(const ProviderResult& result) {
    std::vector<std::string> list;
    for (const auto& group : result.groups) list.push_back(group->id);
    return list;
  }
};

const std::string ios17 = "com.apple.CoreSimulator.SimRuntime.iOS-17-2";
const std::string ios18 = "com.apple.CoreSimulator.SimRuntime.iOS-18-0";
const std::string watch = "com.apple.CoreSimulator.SimRuntime.watchOS-10-2";

TEST_F(SimulatorsLoad, DevicesAndRuntimes) {
  // BBB's entry has no dataPath, yet its revealPath and size come from devices/BBB, so the device
  // folder is reached by its udid under the Devices folder.
  testing::allocateFile(devices + "/AAA/data/disk.img", 64 * 1024);
  testing::allocateFile(devices + "/BBB/data/disk.img", 128 * 1024);
  answer(R"({"devices": {
      ")" + ios17 + R"(": [
        {"udid": "AAA", "name": "iPhone 15", "state": "Booted", "isAvailable": true,
         "dataPath": ")" + devices + R"(/AAA/data"},
        {"udid": "BBB", "name": "iPhone SE", "state": "Shutdown", "isAvailable": false},
        {"name": "no udid"}],
      ")" + ios18 + R"(": [{"udid": "CCC", "name": "iPad", "state": "booted", "isAvailable": "yes"}],
      ")" + watch + R"(": []}})",
         R"({"R17": {"runtimeIdentifier": ")" + ios17 + R"(", "version": "17.2", "build": "21C62",
                     "sizeBytes": 7000000000, "deletable": true},
             "R18": {"runtimeIdentifier": ")" + ios18 + R"(", "version": "18.0", "build": "22A3351",
                     "sizeBytes": 8000000000, "deletable": false},
             "Rold": {"version": "16.4", "build": "20E247", "sizeBytes": 5000000000},
             "Rwatch": {"runtimeIdentifier": ")" + watch + R"(", "version": "10.2", "build": "21S364",
                        "sizeBytes": 3000000000}})");
  auto result = Simulators::load();
  EXPECT_FALSE(result.note.has_value());
  // The watchOS runtime's device array is empty, so it gets no device group; the runtimes group
  // comes after the device groups.
  ASSERT_EQ(ids(result), (std::vector<std::string>{ios18, ios17, "runtimes"}));

  const auto& g17 = *result.groups[1];
  EXPECT_EQ(g17.title, "iOS 17.2 Simulators");
  EXPECT_EQ(g17.subtitle, "Delete removes the device; Erase (right-click) keeps it but wipes its apps and data.");
  EXPECT_EQ(g17.icon, "iphone");
  ASSERT_EQ(g17.items().size(), 2u);  // the entry without a udid is skipped
  // BBB, with 128 KiB allocated, is listed before AAA, with 64 KiB.
  const OrvItem& se = g17.items()[0];
  EXPECT_EQ(se.id, "BBB");
  EXPECT_EQ(se.detail, "BBB");
  EXPECT_EQ(se.size, testing::duBytes(devices + "/BBB"));
  // isAvailable false gives the danger badge and a preselected item with no warning, unlike the
  // booted device below.
  EXPECT_EQ(se.badges, (std::vector<Badge>{{"runtime missing", Badge::Tone::danger}}));
  EXPECT_TRUE(se.selected);
  EXPECT_EQ(se.revealPath, devices + "/BBB");
  EXPECT_FALSE(se.warning.has_value());
  const OrvItem& phone = g17.items()[1];
  EXPECT_EQ(phone.name, "iPhone 15");
  EXPECT_EQ(phone.revealPath, devices + "/AAA");
  EXPECT_EQ(phone.badges, (std::vector<Badge>{{"running", Badge::Tone::ok}}));
  // A device in the "Booted" state is not preselected, and its warning names it by its name.
  EXPECT_FALSE(phone.selected);
  EXPECT_EQ(phone.warning, "iPhone 15 is running and will be shut down");

  const OrvItem& pad = result.groups[0]->items()[0];
  EXPECT_TRUE(pad.badges.empty());  // "booted" in another case is not running
  EXPECT_FALSE(pad.selected);       // a non-Boolean isAvailable counts as available

  const auto& runtimes = *result.groups[2];
  EXPECT_EQ(runtimes.title, "Simulator Runtimes");
  EXPECT_EQ(runtimes.subtitle, "Each iOS/watchOS/tvOS/visionOS version you've downloaded.");
  EXPECT_EQ(runtimes.icon, "square.stack.3d.down.right");
  std::vector<std::string> names;
  for (const auto& item : runtimes.items()) names.push_back(item.name);
  // Rold has no runtimeIdentifier, so its name falls back to "Runtime"; the four runtimes are
  // listed in the order of their sizeBytes, 8, 7, 5 and 3 billion.
  EXPECT_EQ(names, (std::vector<std::string>{"iOS 18.0 (22A3351)", "iOS 17.2 (21C62)", "Runtime 16.4 (20E247)",
                                             "watchOS 10.2 (21S364)"}));
  const auto& r18 = runtimes.items()[0];
  // deletable false adds the "system" badge, but freeable below still equals sizeBytes.
  EXPECT_EQ(r18.badges, (std::vector<Badge>{{"1 simulator", Badge::Tone::warn}, {"system", Badge::Tone::danger}}));
  EXPECT_EQ(r18.warning, "Runtime 18.0 is used by 1 simulator");
  EXPECT_EQ(r18.size, 8000000000);
  EXPECT_EQ(r18.freeable, 8000000000);
  EXPECT_EQ(r18.detail, "Simulator runtime · re-download from Xcode › Settings › Components");
  EXPECT_FALSE(r18.revealPath.has_value());
  const auto& r17 = runtimes.items()[1];
  // Three entries: AAA, BBB and the entry with no udid, even though that entry is not listed as an
  // item.
  EXPECT_EQ(r17.badges, (std::vector<Badge>{{"3 simulators", Badge::Tone::warn}}));  // unreadable entries count
  EXPECT_EQ(r17.warning, "Runtime 17.2 is used by 3 simulators");
  EXPECT_TRUE(runtimes.items()[2].badges.empty());
  EXPECT_TRUE(runtimes.items()[3].badges.empty());  // its device array is empty
  EXPECT_FALSE(runtimes.items()[3].warning.has_value());

  // The actions go through xcrun: shut down first, then delete or erase; runtimes by key.
  EXPECT_EQ(phone.action.perform(), std::nullopt);
  // Erase is offered only as an extra action, so deleting stays the item's main action.
  ASSERT_EQ(phone.extra.size(), 1u);
  EXPECT_EQ(phone.extra[0].label, "Erase Contents & Settings");
  EXPECT_EQ(phone.extra[0].action.perform(), std::nullopt);
  EXPECT_EQ(r17.action.perform(), std::nullopt);
  // Each device action first shuts its device down by udid. The runtime is deleted by its key in
  // the JSON (R17), not by its identifier.
  EXPECT_EQ(testing::readFile(tools + "/calls"),
            "simctl shutdown AAA\nsimctl delete AAA\nsimctl shutdown AAA\nsimctl erase AAA\n"
            "simctl runtime delete R17\n");
}

// Device output that isn't JSON, lacks a "devices" object or holds a non-object entry gives the
// note and no groups. Once the devices are readable, an unreadable runtime list gives neither a
// note nor a group.
TEST_F(SimulatorsLoad, UnreadableToolOutput) {
  const struct {
    std::string devices;
    std::string runtimes;
    std::vector<std::string> groups;
    bool note;
  } cases[] = {
      {"", "", {}, true},
      {"xcrun: error: unable to find utility \"simctl\"", "", {}, true},
      {"{}", "", {}, true},
      {R"({"other": {}})", "", {}, true},
      {R"({"devices": {"x": [1]}})", "", {}, true},
      {R"({"devices": []})", "", {}, true},
      {R"({"devices": {}})", R"({"R": {"version": "17.2"}})", {"runtimes"}, false},
      {R"({"devices": {}})", "not json", {}, false},
      {R"({"devices": {}})", R"({"R": 5})", {}, false},
  };
  for (const auto& c : cases) {
    answer(c.devices, c.runtimes);
    auto result = Simulators::load();
    EXPECT_EQ(ids(result), c.groups) << c.devices;
    EXPECT_EQ(result.note.has_value(), c.note) << c.devices;
    // The fixture home has no Android folders, so the note includes the sentence saying none were
    // found.
    if (c.note) {
      EXPECT_EQ(result.note, nothingAtAll);
    }
  }
}

// A runtime identifier with no name in it names its runtime "Runtime" instead of crashing.
TEST_F(SimulatorsLoad, RuntimeIdentifiersWithoutAName) {
  // A trailing dot, blanks and a lone dot all leave an empty name part.
  for (const std::string identifier : {"com.apple.", "   ", "."}) {
    SCOPED_TRACE("'" + identifier + "'");
    answer(R"({"devices": {}})",
           R"({"R": {"runtimeIdentifier": ")" + identifier + R"(", "version": "17.2", "build": "21C62"}})");
    auto result = Simulators::load();
    ASSERT_EQ(ids(result), std::vector<std::string>{"runtimes"});
    EXPECT_EQ(result.groups[0]->items()[0].name, "Runtime 17.2 (21C62)");
  }
}

TEST_F(SimulatorsLoad, AndroidEmulatorsAndImagesWithoutXcode) {
  // With xcrun gone, the note is only the Xcode sentence, since Android folders are found.
  Shell::setExtraSearchPaths({});  // no xcrun anywhere
  std::string avd = home / ".android/avd";
  testing::allocateFile(avd + "/Pixel_8_API_34.avd/userdata.img", 64 * 1024);
  // The .ini beside an .avd folder and the stray notes.txt are not items; deleting an emulator
  // removes both its .avd folder and its .ini (checked below).
  testing::writeFile(avd + "/Pixel_8_API_34.ini", "path=...\n");
  testing::allocateFile(avd + "/Tablet.avd/userdata.img", 128 * 1024);
  testing::writeFile(avd + "/notes.txt", "");
  std::string images = home / "Library/Android/sdk/system-images";
  // Android Studio's SDK folder on Linux, beside a Mac's.
  testing::allocateFile(home / "Android/Sdk/system-images/android-34/google_apis/x86_64/system.img", 96 * 1024);
  testing::allocateFile(images + "/android-34/default/readme.bin", 8192);
  testing::writeFile(images + "/.DS_Store", "");
  // Hidden entries such as .DS_Store and .hidden are skipped at every level.
  testing::allocateFile(images + "/android-34/.hidden/x/system.img", 8192);

  auto result = Simulators::load();
  EXPECT_EQ(result.note, noXcode);
  ASSERT_EQ(ids(result), (std::vector<std::string>{"avd", "sysimg"}));

  const auto& emulators = *result.groups[0];
  EXPECT_EQ(emulators.title, "Android Emulators");
  EXPECT_EQ(emulators.subtitle, "");
  EXPECT_EQ(emulators.icon, "candybarphone");
  ASSERT_EQ(emulators.items().size(), 2u);
  // Tablet's 128 KiB image puts it before the Pixel's 64 KiB.
  EXPECT_EQ(emulators.items()[0].name, "Tablet");
  const OrvItem& pixel = emulators.items()[1];
  // Underscores become spaces and ".avd" is dropped from the folder name.
  EXPECT_EQ(pixel.name, "Pixel 8 API 34");
  EXPECT_EQ(pixel.detail, avd + "/Pixel_8_API_34.avd");
  EXPECT_EQ(pixel.size, testing::duBytes(avd + "/Pixel_8_API_34.avd"));
  EXPECT_FALSE(pixel.selected);
  EXPECT_EQ(pixel.action.perform(), std::nullopt);
  EXPECT_FALSE(testing::exists(avd + "/Pixel_8_API_34.avd"));
  EXPECT_FALSE(testing::exists(avd + "/Pixel_8_API_34.ini"));

  const auto& sysimg = *result.groups[1];
  EXPECT_EQ(sysimg.title, "Android System Images");
  EXPECT_EQ(sysimg.icon, "externaldrive");
  ASSERT_EQ(sysimg.items().size(), 2u);
  // The image's path below system-images is joined with " · ", three levels deep.
  EXPECT_EQ(sysimg.items()[0].name, "android-34 · google_apis · x86_64");
  EXPECT_EQ(sysimg.items()[0].detail, "Emulators built on this image stop working until it's reinstalled");
  const OrvItem& file = sysimg.items()[1];
  EXPECT_EQ(file.name, "android-34 · default · readme.bin");
  // A file found three levels down is an item itself, sized by its allocated blocks, and its
  // action deletes exactly that path.
  EXPECT_EQ(file.size, testing::allocated(images + "/android-34/default/readme.bin"));
  EXPECT_EQ(file.action.paths, std::vector<std::string>{images + "/android-34/default/readme.bin"});
}

}  // namespace
}  // namespace orvane
