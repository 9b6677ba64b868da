// Records N removals through the removal road, as a run of N items does (each opened in the
// history's journal before its work and appended as it finishes, the journal folded into the file
// at the end), and prints how
// long that took with the records synced once, at the end of the run, as Orvane does (the new file,
// then its folder), and, for comparison, the same run with a sync of the journal after every record.
//
//   orvane_history_run [FOLDER] [COUNT...]     default: $TMPDIR, 1000 10000
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/Road.h"

namespace {

using Steady = std::chrono::steady_clock;

double since(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

std::string freshHome(const std::string& parent) {
  std::string home = parent + "/orvane-history-XXXXXX";
  if (!::mkdtemp(home.data())) return "";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  return home;
}

// A run of `count` Trash items, side by side, each recorded as it goes; `eachRecord` runs before
// each item's work (so after the record of the item before it).
orvane::Road::Plan plan(int count, std::function<void()> eachRecord) {
  orvane::Road::Plan plan{.parallel = true};
  for (int i = 0; i < count; ++i) {
    const std::string name = "/home/me/.local/share/Trash/files/item-" + std::to_string(i);
    plan.items.push_back({.name = name,
                          .work = [eachRecord] {
                            if (eachRecord) eachRecord();
                            return orvane::Road::Outcome::finished(4096);
                          },
                          .record = orvane::Road::Record{"Trash", name, std::nullopt}});
  }
  return plan;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000};

  std::printf("%8s %18s %22s\n", "items", "synced at end s", "synced per record s");
  for (int count : counts) {
    std::string home = freshHome(parent);
    if (home.empty()) return 1;
    auto start = Steady::now();
    const auto result = orvane::Road::run(plan(count, nullptr));
    const double atEnd = since(start);
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0) std::fprintf(stderr, "couldn't remove %s\n", home.c_str());

    home = freshHome(parent);
    std::mutex serial;  // as a sync under the history's lock would be
    const std::string journal = orvane::History::path() + ".journal";
    start = Steady::now();
    orvane::Road::run(plan(count, [&] {
      std::lock_guard lock(serial);
      const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
      }
    }));
    const double perRecord = since(start);
    if (std::system(("rm -rf '" + home + "'").c_str()) != 0) std::fprintf(stderr, "couldn't remove %s\n", home.c_str());
    std::printf("%8d %18.3f %22.3f %s\n", count, atEnd, perRecord,
                result.unwritten ? result.unwritten->why.c_str() : "");
  }
  return 0;
}
