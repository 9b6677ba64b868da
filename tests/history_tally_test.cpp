// The one reckoning of the history that the History screen and `orvane history` both show.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/HistoryTally.h"
#include "core/HistoryTrace.h"
#include "core/Road.h"
#include "fixtures/Fixtures.h"
#include "fixtures/TrashHome.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Trash.h"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

HistoryEntry entry(ByteCount bytes, std::optional<std::string> restore = std::nullopt, bool putBack = false) {
  return {.id = "id", .date = Clock::now(), .category = "Developer", .name = "/x", .bytes = bytes,
          .restore = std::move(restore), .putBack = putBack};
}

// A move to the Trash on the removal road, recorded as a cleanup screen records one.
void moveToTrash(const std::string& path) {
  const Road::Listed listed = Road::listing(path);
  const Road::Result moved = Road::run(
      {.items = {{.name = platform::lastComponent(path),
                  .work = [listed] { return Road::moveToTrash(listed); },
                  .record = Road::Record{"Large Files", path, "In the Trash until emptied; download it again", {path}}}}});
  ASSERT_EQ(moved.whole, 1) << (moved.failures.empty() ? "" : moved.failures.front());
}

}  // namespace

// Freed is what left the disk; a move to the Trash is told apart by its hint, and what was put
// back counts in neither sum nor in the items, whatever its hint says.
TEST(HistoryTally, FreedMovedAndPutBackAreCountedApart) {
  const struct {
    const char* what;
    HistoryEntry entry;
    History::Kind kind;
  } cases[] = {
      {"a delete", entry(1'000'000, "npm install"), History::Kind::freed},
      {"a delete with no hint", entry(1'000'000), History::Kind::freed},
      {"a move to the Trash", entry(5'000'000'000, "In the Trash until emptied"), History::Kind::movedToTrash},
      {"a move with more to say", entry(7, "In the Trash until emptied; Downloaded again"), History::Kind::movedToTrash},
      {"a hint that only mentions the Trash", entry(3, "Emptied from the Trash"), History::Kind::freed},
      {"put back", entry(2'000'000'000, "In the Trash until emptied", true), History::Kind::putBack},
      {"put back, whatever its hint", entry(2, "Rebuilt", true), History::Kind::putBack},
  };
  std::vector<HistoryEntry> all;
  for (const auto& c : cases) {
    EXPECT_EQ(History::kindOf(c.entry), c.kind) << c.what;
    all.push_back(c.entry);
  }
  const History::Tally sums = History::tally(all);
  EXPECT_EQ(sums.freed, 2'000'003);
  EXPECT_EQ(sums.movedToTrash, 5'000'000'007);
  EXPECT_EQ(sums.items, 5);
  EXPECT_EQ(sums.putBack, 2);

  const History::Tally none = History::tally({});
  EXPECT_EQ(none.freed, 0);
  EXPECT_EQ(none.items, 0);
}

// The history file is outside input: sizes that overflow a sum stop at the end of the range.
TEST(HistoryTally, SumsOfHugeSizesSaturate) {
  constexpr ByteCount most = std::numeric_limits<ByteCount>::max(), least = std::numeric_limits<ByteCount>::min();
  EXPECT_EQ(History::tally({entry(most), entry(most)}).freed, most);
  EXPECT_EQ(History::tally({entry(least), entry(-5)}).freed, least);
  EXPECT_EQ(History::tally({entry(most), entry(-5)}).freed, most - 5);
  const std::string trash = "In the Trash until emptied";
  EXPECT_EQ(History::tally({entry(most, trash), entry(most, trash)}).movedToTrash, most);
  const History::Tally both = History::tally({entry(most), entry(most, trash)});
  EXPECT_EQ(both.freed, most);
  EXPECT_EQ(both.movedToTrash, most);
}

// An earlier build recorded the moves of AI Models, IDE Leftovers and System Data under the item's
// own hint. Read from a history file of that form, they are moves again; deletes written with the
// same hints (inside the home folder) and this build's records read as they always did.
TEST(HistoryTally, AnEarlierBuildsMovesReadAsMoves) {
  orvane::testing::FixtureHome home;
  const struct {
    const char* what;
    std::string category, name, restore;
    bool putBack;
    History::Kind kind;
  } cases[] = {
      {"a model moved from outside the home folder", "Developer", "/srv/models/llama.gguf",
       "Re-downloaded automatically the next time it's loaded", false, History::Kind::movedToTrash},
      {"a Gradle cache moved from elsewhere", "Developer", "/opt/gradle/caches/8.1",
       "Downloaded again on the next Gradle build", false, History::Kind::movedToTrash},
      {"a device backup, always moved", "Developer", home / "Library/Backups/0001",
       "Put back from the Trash, or back up iPhone again from Finder", false, History::Kind::movedToTrash},
      {"an installer, always moved", "Developer", home / "Downloads/Install.app",
       "Download again from the App Store or with softwareupdate if you need it", false,
       History::Kind::movedToTrash},
      {"the same model hint on a delete in the home folder", "Developer", home / ".cache/whisper/base.pt",
       "Re-downloaded automatically the next time it's loaded", false, History::Kind::freed},
      {"a delete of another screen outside the home folder", "Developer", "/srv/code/app/node_modules",
       "npm install", false, History::Kind::freed},
      {"a move as this build records it", "Developer", "/srv/models/b.gguf",
       "In the Trash until emptied; Re-downloaded automatically the next time it's loaded", false,
       History::Kind::movedToTrash},
      {"an emptying of the Trash", "Trash", "/srv/models/c.gguf",
       "Re-downloaded automatically the next time it's loaded", false, History::Kind::freed},
      {"an earlier move put back", "Developer", "/srv/models/d.gguf",
       "Re-downloaded automatically the next time it's loaded", true, History::Kind::putBack},
  };
  nlohmann::json file = nlohmann::json::array();
  for (const auto& c : cases) {
    nlohmann::json record = {{"id", platform::newUUID()}, {"date", "2026-11-02T10:00:00Z"},
                             {"category", c.category}, {"name", c.name}, {"bytes", 1'000'000'000},
                             {"restore", c.restore}};
    if (c.putBack) record["putBack"] = true;
    file.push_back(record);
  }
  orvane::testing::writeFile(History::path(), file.dump());

  const std::vector<HistoryEntry> read = History::all();
  ASSERT_EQ(read.size(), std::size(cases));
  for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(History::kindOf(read[i]), cases[i].kind) << cases[i].what;
  const History::Tally sums = History::tally(read);
  EXPECT_EQ(sums.freed, 3'000'000'000);
  EXPECT_EQ(sums.movedToTrash, 5'000'000'000);
}

// What became of a move to the Trash decides how it counts and what its row says, on every face:
// still there, it is in the Trash; deleted from the Trash by Orvane, that delete's record counts it
// as freed and the move nothing more; gone from the Trash otherwise, the move itself counts as
// freed; back where it came from, it counts nowhere. Each byte once. A delete of another item that
// later took its name in the Trash empties nothing of it, and a Trash that can't be looked at
// (a link on the way) keeps it where it was.
TEST(HistoryTally, AMoveCountsWhereItsItemIsNow) {
  using Where = History::Whereabouts;
  const auto emptyTheTrash = [] {
    const auto emptied = orvane::testing::capture([] { return CLI::run({"trash", "empty", "--yes"}); });
    ASSERT_EQ(emptied.code, 0) << emptied.err;
  };
  const auto emptiedElsewhere = [](const std::string& trashed) {
    std::filesystem::remove(trashed);
    std::filesystem::remove(platform::parentPath(platform::parentPath(trashed)) + "/info/" +
                            platform::lastComponent(trashed) + ".trashinfo");
  };
  const struct {
    const char* what;
    std::function<void(orvane::testing::TrashHome& t, const std::string& file, const std::string& trashed)> after;
    Where where;
    std::string hint;
    int freed, inTrash, items;  // in moves' sizes
  } cases[] = {
      {"still in the Trash", [](auto&, auto&, auto&) {}, Where::inTrash, "In the Trash until emptied; download it again", 0, 1, 1},
      {"deleted from the Trash by Orvane", [&](auto&, auto&, auto&) { emptyTheTrash(); }, Where::emptied,
       "Emptied from the Trash; download it again", 1, 0, 2},
      {"emptied by another program", [&](auto&, auto&, const std::string& trashed) { emptiedElsewhere(trashed); },
       Where::gone, "No longer in the Trash; download it again", 1, 0, 1},
      {"emptied elsewhere, then another item trashed under its name deleted by Orvane",
       [&](orvane::testing::TrashHome& t, const std::string& file, const std::string& trashed) {
         emptiedElsewhere(trashed);
         ASSERT_EQ(t.trash(platform::lastComponent(trashed), file, "same size"), trashed);
         emptyTheTrash();
       },
       Where::gone, "No longer in the Trash; download it again", 2, 0, 2},
      {"put back by another program",
       [](auto&, const std::string& file, const std::string& trashed) { std::filesystem::rename(trashed, file); },
       Where::putBack, "Put back from the Trash", 0, 0, 0},
      {"behind a link that took the place of the Trash's folder",
       [](orvane::testing::TrashHome& t, auto&, auto&) {
         std::filesystem::rename(t.files(), t.files() + "-moved");
         std::filesystem::create_directory_symlink(t.files() + "-moved", t.files());
       },
       Where::inTrash, "In the Trash until emptied; download it again", 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orvane::testing::TrashHome t;
    const std::string file = t.home / "Downloads/disk.iso";
    orvane::testing::writeFile(file, "disk image");
    moveToTrash(file);
    const std::vector<HistoryEntry> moved = History::all();
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(moved[0].trash.size(), 1u);
    const ByteCount bytes = moved[0].bytes;
    ASSERT_GT(bytes, 0);
    c.after(t, file, moved[0].trash[0].path);

    const History::Read history = History::listing();
    const auto move = std::find_if(history.entries.begin(), history.entries.end(),
                                   [](const HistoryEntry& e) { return e.category == "Large Files"; });
    ASSERT_NE(move, history.entries.end());
    EXPECT_EQ(History::whereabouts(*move), c.where);
    EXPECT_EQ(History::hint(*move), c.hint);
    for (const HistoryEntry& e : history.entries) {
      if (e.category == History::trashCategory) {
        EXPECT_EQ(e.bytes, bytes) << "the delete counts the same blocks";
      }
    }
    const History::Tally sums = History::tally(history.entries);
    EXPECT_EQ(sums.freed, c.freed * bytes);
    EXPECT_EQ(sums.movedToTrash, c.inTrash * bytes);
    EXPECT_EQ(sums.items, c.items);
  }
}

// Moves of earlier builds kept no place in the Trash: nothing says whether their item is still
// there, but a later delete of Orvane's from the Trash of what came from the same name empties one
// of them (the earliest first), once, and none recorded before it.
TEST(HistoryTally, AnEarlierBuildsMoveIsEmptiedByALaterDeleteOfItsName) {
  const TimePoint now = Clock::now();
  const auto at = [now](const std::string& category, const std::string& name, std::chrono::minutes ago, ByteCount bytes) {
    return HistoryEntry{.id = name + std::to_string(ago.count()), .date = now - ago, .category = category, .name = name,
                        .bytes = bytes, .restore = category == "Trash" ? "Deleted from the Trash for good" : "In the Trash until emptied"};
  };
  std::vector<HistoryEntry> entries = {
      at("Large Files", "/home/ann/a.iso", 50min, 1'000), at("Trash", "/home/ann/a.iso", 40min, 1'000),
      at("Large Files", "/home/ann/b.iso", 30min, 20'000), at("Large Files", "/home/ann/b.iso", 20min, 300'000),
      at("Trash", "/home/ann/b.iso", 10min, 20'000),
      at("Trash", "/home/ann/c.iso", 9min, 4'000'000), at("Large Files", "/home/ann/c.iso", 8min, 50'000'000),
  };
  History::trace(entries);
  const std::vector<History::Whereabouts> expected = {
      History::Whereabouts::emptied, History::Whereabouts::inTrash, History::Whereabouts::emptied,
      History::Whereabouts::inTrash, History::Whereabouts::inTrash, History::Whereabouts::inTrash,
      History::Whereabouts::inTrash};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].category != "Trash") {
      EXPECT_EQ(History::whereabouts(entries[i]), expected[i]) << i;
    }
  }
  EXPECT_EQ(History::hint(entries[0]), "Emptied from the Trash");
  const History::Tally sums = History::tally(entries);
  EXPECT_EQ(sums.freed, 4'021'000);
  EXPECT_EQ(sums.movedToTrash, 50'300'000);
}
