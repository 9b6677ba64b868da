#include <chrono>

#include "demo/DemoData.h"
#include "demo/Samples.h"
#include "platform/Format.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"

namespace orvane::DemoData {

namespace {

// One moment per read, so entries given the same age keep the same date and their order.
struct Reader {
  TimePoint now = Clock::now();
  TimePoint ago(long seconds) const { return now - std::chrono::seconds(seconds); }
};

HistoryEntry entry(const Reader& at, long age, std::string category, const std::string& path, ByteCount bytes,
                   std::optional<std::string> restore) {
  return {platform::newUUID(), at.ago(age), std::move(category), path, bytes, std::move(restore)};
}

std::string inHome(const std::string& below) { return platform::joinPath(home(), below); }

struct Trashed {
  std::string name;
  std::string folder;  // where it came from, below the home folder
  bool isDir = false;
  long age = 0;
  ByteCount bytes = 0;
};

// In the home's freedesktop Trash, where the Trash screen finds what the file manager trashed.
TrashItem trashItem(const Reader& at, const Trashed& row) {
  return {.path = platform::joinPath(platform::dataHome(), "Trash/files/" + row.name),
          .name = row.name,
          .isDir = row.isDir,
          .trashed = at.ago(row.age),
          .origin = inHome(row.folder + "/" + row.name),
          .size = row.bytes,
          .freeable = row.bytes,
          .sample = true};
}

}  // namespace

std::vector<HistoryEntry> history() {
  const Reader at;
  const std::string code = std::string(codeFolder) + "/";
  return {
      entry(at, 8'640, "Developer", inHome(code + "ledger-rs/target"), 6'800'000'000,
            "Rust/Maven build output · rebuilt on next build"),
      entry(at, 8'640, "Smart Clean",
            inHome(platform::joinPath(Samples::placeInHome(platform::HomePlace::caches), "google-chrome")),
            1'840'000'000, "Rebuilt automatically by the app that made it"),
      entry(at, 103'680, "Auto-clean · Projects", inHome(code + "hackathon-2025/node_modules"), 2'300'000'000,
            "Dependencies · reinstall with npm/yarn/pnpm/bun install"),
      // A sample's hint names no folder: the home is the machine's that shows it.
      entry(at, 103'680, "Developer", inHome(code + "acme-web/.worktrees/release-2-4"), 330'000'000,
            "git worktree add"),
      entry(at, 518'400, "Trash", inHome("Downloads/docker-desktop-4.40.0-amd64.deb"), 610'000'000, std::nullopt),
  };
}

std::vector<TrashItem> trash() {
  const std::vector<Trashed> rows = {
      {"old-prototype", codeFolder, true, 1'036'800, 3'200'000'000},
      {"Screencast from 2026-07-11 10-42-17.webm", "Videos/Screencasts", false, 3'456'000, 1'400'000'000},
      {"code_1.96.2-1734607745_amd64.deb", "Downloads", false, 6'480'000, 92'000'000},
      {"Invoice draft.pdf", "Documents", false, 259'200, 2'000'000},
      {"assets-backup", "Pictures", true, 1'814'400, 860'000'000},
  };
  const Reader at;
  std::vector<TrashItem> items;
  for (const auto& row : rows) items.push_back(trashItem(at, row));
  return items;
}

}  // namespace orvane::DemoData
