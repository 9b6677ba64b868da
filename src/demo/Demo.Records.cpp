/*
 * Builds the sample cleanup history and Trash contents for the demo, with every path under home().
 * Both builders make one Reader first and date each row a fixed number of seconds before that
 * moment, so rows of equal age share one timestamp. History rows get a fresh UUID on each call.
 */
#include <chrono>

#include "demo/Demo.h"
#include "platform/Format.h"

namespace orvane::Demo {

namespace {

// One moment per read, so entries given the same age keep the same date and their order.
struct Reader {
  // Read once when the Reader is made; every ago call subtracts from this same instant.
  TimePoint now = Clock::now();
  TimePoint ago(long seconds) const { return now - std::chrono::seconds(seconds); }
};

HistoryEntry entry(const Reader& at, long age, std::string category, const std::string& below, ByteCount bytes,
                   std::optional<std::string> restore) {
  // below must begin with a slash, because it is appended to home() unchanged.
  return {platform::newUUID(), at.ago(age), std::move(category), home() + below, bytes, std::move(restore)};
}

struct Trashed {
  std::string name;
  std::string folder;  // where it came from, below the home folder
  bool isDir = false;
  long age = 0;
  ByteCount bytes = 0;
};

// The Trash path and the origin both end in the bare name, so old-prototype from Developer becomes
// home/.Trash/old-prototype and home/Developer/old-prototype. Size equals freeable, so the whole
// item counts as freeable.
TrashItem trashItem(const Reader& at, const Trashed& row) {
  return {.path = home() + "/.Trash/" + row.name,
          .name = row.name,
          .isDir = row.isDir,
          .trashed = at.ago(row.age),
          .origin = home() + "/" + row.folder + "/" + row.name,
          .size = row.bytes,
          .freeable = row.bytes,
          .sample = true};
}

}  // namespace

// 8,640 seconds is 2.4 hours, 103,680 is 28.8 hours and 518,400 is six days. The Trash row has no
// restore hint.
std::vector<HistoryEntry> history() {
  const Reader at;
  return {
      entry(at, 8'640, "Developer", "/Developer/ledger-rs/target", 6'800'000'000,
            "Rust/Maven build output · rebuilt on next build"),
      entry(at, 8'640, "Smart Clean", "/Library/Caches/com.google.Chrome", 1'840'000'000,
            "Rebuilt automatically by the app that made it"),
      entry(at, 103'680, "Auto-clean · DerivedData", "/Library/Developer/Xcode/DerivedData/Pixel-abc", 2'300'000'000,
            "Rebuilt on the next Xcode build"),
      entry(at, 103'680, "Developer", "/Developer/acme-web/.worktrees/release-2-4", 330'000'000, "git worktree add"),
      entry(at, 518'400, "Trash", "/Downloads/Docker-4.40.dmg", 610'000'000, std::nullopt),
  };
}

std::vector<TrashItem> trash() {
  const std::vector<Trashed> rows = {
      {"old-prototype", "Developer", true, 1'036'800, 3'200'000'000},
      {"Screen Recording 2026-07-11.mov", "Desktop", false, 3'456'000, 1'400'000'000},
      {"node-v18.20.4.pkg", "Downloads", false, 6'480'000, 92'000'000},
      {"Invoice draft.pdf", "Documents", false, 259'200, 2'000'000},
      {"assets-backup", "Pictures", true, 1'814'400, 860'000'000},
  };
  const Reader at;
  std::vector<TrashItem> items;
  for (const auto& row : rows) items.push_back(trashItem(at, row));
  return items;
}

}  // namespace orvane::Demo
