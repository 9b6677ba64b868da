// The one reckoning of the history that the History screen and `orvane history` both show.

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "core/HistoryTally.h"
#include "fixtures/Fixtures.h"
#include "platform/Format.h"

using namespace orvane;

namespace {

HistoryEntry entry(ByteCount bytes, std::optional<std::string> restore = std::nullopt, bool putBack = false) {
  return {.id = "id", .date = Clock::now(), .category = "Developer", .name = "/x", .bytes = bytes,
          .restore = std::move(restore), .putBack = putBack};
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
