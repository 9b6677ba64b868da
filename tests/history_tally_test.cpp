// The one reckoning of the history that the History screen and `orvane history` both show.

#include <gtest/gtest.h>

#include <limits>

#include "core/HistoryTally.h"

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
