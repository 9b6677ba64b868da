// Every face that removes, moves to the Trash or deletes from it takes the one removal road: the
// same four items, changed by "another process" between the listing and the work, come out of each
// face with the same counts, the same history records and a message that says the same things.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <tuple>

#include "CliCapture.h"
#include "app/AutoClean.h"
#include "app/support/QtApp.h"
#include "cli/CLI.h"
#include "core/CleanupList.h"
#include "core/History.h"
#include "core/LensModel.h"
#include "core/Road.h"
#include "fixtures/TrashHome.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "screens/trash/TrashTexts.h"
#include "ui/TrashModel.h"

namespace orvane {
namespace {

using orvane::testing::allocateFile;
using orvane::testing::duBytes;
using orvane::testing::processEventsUntil;
using orvane::testing::sh;

constexpr long long MiB = 1'048'576;
const std::vector<std::string> names = {"removable", "vanish", "swapped", "stuck"};

// What a face showed once it was done.
struct Seen {
  std::string message;
  std::vector<std::string> left;  // the names it lists as left
};

struct Face {
  const char* name;
  std::string (*folder)(const orvane::testing::TrashHome& home);  // where its four items lie
  Seen (*run)(const std::string& folder);
  const char* gone;  // how it says that "vanish" had gone
  // How it says it left "swapped" alone, as it acts only on the item it listed and a link now holds
  // that name (Darur Adur names what stayed without why); none for a face that deleted the link.
  const char* swapped = nullptr;
};

std::vector<OrvItem> removalItems(const std::string& folder) {
  std::vector<OrvItem> items;
  for (const auto& name : names) {
    OrvItem item;
    item.id = item.name = name;
    item.detail = name + " detail";
    item.freeable = MiB;
    item.selected = true;
    item.action = OrvAction::removePaths({folder + "/" + name});
    item.revealPath = folder + "/" + name;
    items.push_back(item);
  }
  return items;
}

std::string leafOf(const std::string& path) { return platform::lastComponent(path); }

Seen commandLine(const std::string& folder) {
  const auto run = orvane::testing::capture([] { return CLI::run({"clean", "--safe", "--yes"}); });
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  Seen seen{run.out, {}};
  if (run.out.find("\n  " + CLI::tilde(folder + "/stuck") + "\n") != std::string::npos) seen.left.push_back("stuck");
  return seen;
}

GroupPtr groupOf(const std::vector<OrvItem>& items) {
  return makeGroup("g", "G", "", "", std::vector<Badge>{}, items, std::nullopt, std::nullopt);
}

// What a cleanup screen says once it has performed its selected items.
std::string performedOnScreen(const std::vector<OrvItem>& items) {
  CleanupList pane([items] { return ProviderResult{{groupOf(items)}, std::nullopt}; }, std::nullopt);
  pane.load();
  EXPECT_TRUE(processEventsUntil([&] { return pane.loaded(); }));
  bool done = false;
  pane.perform(pane.selectedItems(), std::nullopt, [&] { done = true; });
  EXPECT_TRUE(processEventsUntil([&] { return done && !pane.loading(); }));
  return pane.message().value_or("");
}

Seen cleanupScreen(const std::string& folder) {
  const std::string message = performedOnScreen(removalItems(folder));
  return {message, message.find("stuck") != std::string::npos ? std::vector<std::string>{"stuck"}
                                                               : std::vector<std::string>{}};
}

Seen darurAdur(const std::string& folder) {
  LensModel model;
  model.scan(folder);
  EXPECT_TRUE(processEventsUntil([&] { return !model.scanning() && model.root(); }));
  std::set<NodePtr> chosen(model.root()->children.begin(), model.root()->children.end());
  EXPECT_EQ(chosen.size(), names.size());
  model.setSelection(chosen);
  bool moved = false;
  model.trashSelected([&] { moved = true; });
  EXPECT_TRUE(processEventsUntil([&] { return moved; }));
  // Its message names what stayed with why, as the cleanup screens do: "1 failed: Couldn't move stuck …".
  const std::string message = model.message().value_or("");
  const auto stayed = message.find(" failed: ");
  const bool stuck = stayed != std::string::npos && message.find("stuck", stayed) != std::string::npos;
  return {message, stuck ? std::vector<std::string>{"stuck"} : std::vector<std::string>{}};
}

Seen trashScreen(const std::string&) {
  TrashModel model;
  model.load();
  EXPECT_TRUE(processEventsUntil([&] { return model.loaded() && !model.loading() && !model.sizing(); }));
  EXPECT_EQ(model.items().size(), names.size());
  bool done = false;
  model.deleteItems(model.items(), [&] { done = true; });
  EXPECT_TRUE(processEventsUntil([&] { return done; }));
  Seen seen{screens::TrashTexts::message(model).value_or(""), {}};
  for (const auto& path : model.needsAdmin()) seen.left.push_back(leafOf(path));
  return seen;
}

Seen autoClean(const std::string& folder, const std::string& category) {
  const Road::Result tally = AutoClean::perform(removalItems(folder), category);
  const std::string message = category == AutoClean::quickCleanCategory ? AutoClean::quickCleanMessage(tally)
                                                                         : AutoClean::report(tally).message;
  return {message, message.find("stuck") != std::string::npos ? std::vector<std::string>{"stuck"}
                                                               : std::vector<std::string>{}};
}

Seen quickClean(const std::string& folder) { return autoClean(folder, AutoClean::quickCleanCategory); }
Seen rule(const std::string& folder) { return autoClean(folder, AutoClean::rules().front().category); }

std::string homeFolder(const orvane::testing::TrashHome& home, const char* relative) { return home.home / relative; }

// Every face acts on the items it listed (or its question named) and leaves the link that took
// the listed folder's name, as the Trash screen does.
const char* const listedSwapped = "swapped was left alone: what its name holds now isn't what was listed";

const Face faces[] = {
    {"command line", [](const orvane::testing::TrashHome& h) { return homeFolder(h, "Library/Caches"); }, commandLine,
     "1 item had already gone since the scan",
     "1 item was left alone, as what the scan found there isn't there now:\n"
     "  ~/Library/Caches/swapped: what its name holds now isn't what was listed"},
    {"cleanup screen", [](const orvane::testing::TrashHome& h) { return homeFolder(h, "work"); }, cleanupScreen,
     "vanish was already gone", listedSwapped},
    {"Darur Adur", [](const orvane::testing::TrashHome& h) { return homeFolder(h, "work"); }, darurAdur,
     "vanish was already gone", "swapped"},
    {"Trash screen", [](const orvane::testing::TrashHome& h) { return h.files(); }, trashScreen,
     "vanish was already gone", "swapped was left alone: the Trash holds something else under its name now"},
    {"Quick Clean", [](const orvane::testing::TrashHome& h) { return homeFolder(h, "work"); }, quickClean,
     "vanish was already gone", listedSwapped},
    {"a rule", [](const orvane::testing::TrashHome& h) { return homeFolder(h, "work"); }, rule,
     "vanish was already gone", listedSwapped},
};

// The blocks a symbolic link takes (none where its target fits in the inode, as ext4 keeps one
// under 60 bytes): the swapped link's own, since another target's length can land either side.
ByteCount linkBlocks(const std::string& link) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0) ADD_FAILURE() << "no link at " << link;
  return static_cast<ByteCount>(st.st_blocks) * 512;
}

TEST(RoadFaces, EveryFaceCountsRecordsAndTellsTheSame) {
  for (const Face& face : faces) {
    SCOPED_TRACE(face.name);
    orvane::testing::TrashHome home;
    const std::string folder = face.folder(home), outside = home.home / "outside";
    // The four items: one that goes, one another process removes first, one it swaps for a link
    // to a folder elsewhere, and one nobody can delete or move (an immutable folder holding an
    // immutable file with a second link elsewhere, whose flag even the Trash's delete leaves).
    allocateFile(folder + "/removable/data", 2 * MiB);
    allocateFile(folder + "/vanish/data", MiB);
    allocateFile(folder + "/swapped/data", 3 * MiB);
    allocateFile(folder + "/stuck/f", MiB);
    orvane::testing::makeDirs(outside);
    ASSERT_EQ(::link((folder + "/stuck/f").c_str(), (outside + "/f-link").c_str()), 0);
    if (folder == home.files())
      for (const auto& name : names)
        orvane::testing::writeFile(home.info() + "/" + name + ".trashinfo",
                                   "[Trash Info]\nPath=" + (home.home / ("from/" + name)) + "\nDeletionDate=" +
                                       orvane::testing::localDate(Clock::now()) + "\n");
    if (std::system(("chattr +i '" + folder + "/stuck/f' '" + folder + "/stuck' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "chattr +i not supported here";
    const ByteCount removable = duBytes(folder + "/removable");
    std::atomic<ByteCount> measured{-1};
    Road::setSeams({.beforeWork = [folder, outside, &measured](const Road::Item& item) {
      const std::string name = leafOf(item.name);
      if (name == "vanish") std::filesystem::remove_all(folder + "/vanish");
      if (name != "swapped") return;
      std::filesystem::rename(folder + "/swapped", outside + "/swapped");
      std::filesystem::create_directory_symlink(outside + "/swapped", folder + "/swapped");
      measured = linkBlocks(folder + "/swapped");
    }});

    const Seen seen = face.run(folder);
    Road::setSeams({});
    sh("chattr -i '" + folder + "/stuck/f' '" + folder + "/stuck' 2>/dev/null; chattr -i '" + outside +
       "/f-link' 2>/dev/null; true");
    const ByteCount link = measured;
    EXPECT_GE(link, 0) << "the swapped item was never worked on";

    const ByteCount swapped = face.swapped ? 0 : link;
    EXPECT_NE(seen.message.find(byteFormatter(removable + swapped)), std::string::npos) << seen.message;
    EXPECT_NE(seen.message.find(face.gone), std::string::npos) << seen.message;
    if (face.swapped) {
      EXPECT_NE(seen.message.find(face.swapped), std::string::npos) << seen.message;
    }
    EXPECT_EQ(seen.left, std::vector<std::string>{"stuck"}) << seen.message;
    std::map<std::string, ByteCount> records;
    for (const auto& entry : History::all()) {
      EXPECT_FALSE(entry.partial) << entry.name;
      records[leafOf(entry.name)] = entry.bytes;
    }
    std::map<std::string, ByteCount> recorded = {{"removable", removable}};
    if (!face.swapped) recorded["swapped"] = link;
    EXPECT_EQ(records, recorded);
    EXPECT_EQ(std::filesystem::is_symlink(folder + "/swapped"), face.swapped != nullptr) << "the link stays where it was left alone";
    EXPECT_TRUE(orvane::testing::exists(outside + "/swapped/data")) << "the link's target stays";
  }
}

// The faces that perform a list's selected items, each as its user would.
const std::pair<const char*, std::string (*)(const std::vector<OrvItem>&)> itemFaces[] = {
    {"command line",
     [](const std::vector<OrvItem>& items) {
       return orvane::testing::capture([&] {
                return CLI::runCommand([&] {
                  const CLI::Args args({"clean", "--selected", "--yes"}, {"selected", "yes"}, {}, 1);
                  return CLI::provider("docker", [&] { return ProviderResult{{groupOf(items)}, std::nullopt}; }, args);
                });
              }).out;
     }},
    {"cleanup screen", performedOnScreen},
    {"Quick Clean", [](const std::vector<OrvItem>& items) {
       return AutoClean::quickCleanMessage(AutoClean::perform(items, AutoClean::quickCleanCategory));
     }},
};

// Items that name one tool command (one image under two tags) run it once on every face; each is
// counted and recorded with its own figure, the later ones taking the first's outcome. Run once
// per item, the command fails on what it already removed.
TEST(RoadFaces, ItemsNamingOneToolCommandRunItOnceOnEveryFace) {
  for (const auto& [face, perform] : itemFaces) {
    SCOPED_TRACE(face);
    orvane::testing::FixtureHome home;
    orvane::testing::TempDir tools;
    // Removes what it names once; a second removal of it fails, as docker's would.
    const std::string docker = orvane::testing::fakeTool(tools.path(), "docker",
                                                         "log=\"$(dirname \"$0\")/log\"\n"
                                                         "grep -qx \"$*\" \"$log\" 2>/dev/null && { echo \"No such image\" >&2; exit 1; }\n"
                                                         "echo \"$*\" >> \"$log\"\n");
    std::vector<OrvItem> items;
    for (const auto& [name, image, bytes] : {std::tuple{"tag one", "shared", 10}, {"tag two", "shared", 20}, {"other", "other", 5}})
      items.push_back({.id = name, .name = name, .freeable = bytes, .selected = true,
                       .action = OrvAction::run({{docker, "rmi", image}})});

    const std::string message = perform(items);
    EXPECT_EQ(orvane::testing::readFile(tools / "log"), "rmi shared\nrmi other\n");
    EXPECT_NE(message.find(byteFormatter(35)), std::string::npos) << message;
    EXPECT_EQ(message.find("No such image"), std::string::npos) << message;
    std::set<std::string> recorded;
    for (const auto& entry : History::all()) recorded.insert(entry.name);
    EXPECT_EQ(recorded, (std::set<std::string>{"tag one", "tag two", "other"}));
  }
}

// An item whose name another program gave to something else after the listing is left alone, and
// every face tells it apart from what failed: it was refused, not tried.
TEST(RoadFaces, WhatWasLeftAloneIsNoFailureOnAnyFace) {
  for (const auto& [face, perform] : itemFaces) {
    SCOPED_TRACE(face);
    orvane::testing::FixtureHome home;
    std::vector<OrvItem> items;
    for (const char* name : {"removable", "swapped"}) {
      allocateFile(home / (std::string("p/") + name + "/data"), 4096);
      OrvItem item = OrvItem::measured(home / (std::string("p/") + name), name);
      item.selected = true;
      items.push_back(item);
    }
    Road::setSeams({.beforeWork = [&](const Road::Item& item) {
      if (item.name != "swapped") return;
      std::filesystem::remove_all(home / "p/swapped");
      allocateFile(home / "p/swapped/new", 4096);
    }});
    const std::string message = perform(items);
    Road::setSeams({});
    EXPECT_NE(message.find("left alone"), std::string::npos) << message;
    EXPECT_EQ(message.find("failed"), std::string::npos) << message;
    EXPECT_TRUE(orvane::testing::exists(home / "p/swapped/new"));
  }
}

}  // namespace
}  // namespace orvane
