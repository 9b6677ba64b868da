#include "core/Road.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "core/History.h"
#include "core/Model.h"
#include "fixtures/Fixtures.h"
#include "platform/Paths.h"

namespace orvane {
namespace {

using testing::FixtureHome;

Road::Item recorded(const std::string& name, std::function<Road::Outcome()> work) {
  return {.name = name, .work = std::move(work), .record = Road::Record{"Developer", name, std::nullopt}};
}

// A run of ten items that is killed (kill -9) before its seventh.
const testing::Role killedRun{"killed-run", [](const testing::Words&) {
  Road::Plan plan;
  for (int i = 0; i < 10; ++i)
    plan.items.push_back(recorded("item" + std::to_string(i), [] { return Road::Outcome::finished(100); }));
  Road::setSeams({.beforeWork = [](const Road::Item& item) {
    if (item.name == "item6") ::kill(::getpid(), SIGKILL);
  }});
  Road::run(plan);
  return 0;
}};

// A run killed half-way (kill -9) keeps the record of every item it finished: each is written as
// it completes, not once the run is over. The item whose work had begun reads as cut short.
TEST(Road, ARunKilledHalfWayKeepsTheRecordsOfWhatItFinished) {
  FixtureHome home;
  const int status = testing::runCopy(killedRun).status;
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto entries = History::all();
  ASSERT_EQ(entries.size(), 7u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, "item" + std::to_string(i));
    EXPECT_EQ(entries[i].partial, i == 6) << entries[i].name;
  }

  // The next write folds them into the file and empties the journal; nothing is recorded twice.
  EXPECT_FALSE(History::record("Trash", "later", 5, std::nullopt));
  EXPECT_EQ(History::all().size(), 8u);
  EXPECT_FALSE(testing::exists(History::path() + ".journal"));
}

// Folding is idempotent: a compaction stopped after writing the file but before emptying the
// journal leaves lines the file holds already, and a line cut off by a crash reads as nothing.
TEST(Road, TheJournalFoldsInOnceAndSurvivesACutLine) {
  FixtureHome home;
  ASSERT_FALSE(History::append({"Developer", "first", 1, std::nullopt, false}));
  const std::string journal = testing::readFile(History::path() + ".journal");
  ASSERT_FALSE(History::compact());
  testing::writeFile(History::path() + ".journal", journal + "\n{\"id\":\"cut");
  ASSERT_FALSE(History::append({"Developer", "second", 2, std::nullopt, false}));
  const auto id = History::all().front().id;
  ASSERT_FALSE(History::appendPutBack(id));
  const auto entries = History::all();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "first");
  EXPECT_TRUE(entries[0].putBack);
  EXPECT_EQ(entries[1].name, "second");
  EXPECT_FALSE(History::compact());
  EXPECT_EQ(History::all().size(), 2u);
  EXPECT_TRUE(History::all().front().putBack);
}

// What each kind of item comes to, counted and recorded: only what went, parts included.
// Why an item stayed reaches the faces as a value and in the work's own words: the road puts the
// item's name before a tool's failure in its message only, so no face has to take it off again,
// and a failure that names the item (the guarded delete's) is not named twice.
TEST(Road, AFailureKeepsItsOwnWordsAndItsReason) {
  FixtureHome home;
  testing::writeFile(home / "Library/x", "x");
  OrvItem tool{.id = "model", .name = "model", .freeable = 10,
               .action = OrvAction::custom([] { return std::optional(Failure{"server unreachable"}); })};
  OrvItem refused{.id = "lib", .name = "lib", .freeable = 10, .action = OrvAction::removePaths({home / "Library"})};
  OrvItem thrower{.id = "plist", .name = "plist", .freeable = 10,
                  .action = OrvAction::custom([]() -> std::optional<Failure> { throw std::runtime_error("bad plist"); })};
  const Road::Result result = Road::run({.items = {Road::itemOf(tool, "Developer"), Road::itemOf(refused, "Developer"),
                                                   Road::itemOf(thrower, "Developer")}});
  ASSERT_EQ(result.items.size(), 3u);
  EXPECT_EQ(result.items[0].failure, "server unreachable");
  EXPECT_EQ(result.items[0].why, Road::Outcome::Why::toolFailed);
  EXPECT_EQ(result.items[1].failure, "Refused to delete ~/Library") << "named as the user writes it";
  EXPECT_EQ(result.items[1].why, Road::Outcome::Why::refused);
  EXPECT_EQ(result.items[2].failure, "Failed: bad plist");
  EXPECT_EQ(result.items[2].why, Road::Outcome::Why::threw);
  EXPECT_EQ(result.failures, (std::vector<std::string>{"model: server unreachable", "Refused to delete ~/Library",
                                                       "plist: Failed: bad plist"}));
}

// A tool command that several items name runs once per run, in a plan and in a stream alike, and
// again in the next run; a command that only reads the same is another command.
TEST(Road, ACommandItemsShareRunsOncePerRun) {
  FixtureHome home;
  testing::TempDir tools, elsewhere;
  const std::string body = "echo \"$*\" >> \"$(dirname \"$0\")/log\"\n";
  const std::string tool = testing::fakeTool(tools.path(), "tool", body);
  const std::string twin = testing::fakeTool(elsewhere.path(), "tool", body);
  const auto item = [](const std::string& name, const std::vector<std::string>& command) {
    return Road::itemOf({.id = name, .name = name, .freeable = 10, .action = OrvAction::run({command})}, "Developer");
  };
  const Road::Plan plan{.items = {item("a", {tool, "prune"}), item("b", {tool, "prune"}), item("c", {twin, "prune"})}};

  const Road::Result result = Road::run(plan);
  EXPECT_EQ(result.whole, 3);
  EXPECT_EQ(result.bytes, 30);
  EXPECT_EQ(testing::readFile(tools / "log"), "prune\n");
  EXPECT_EQ(testing::readFile(elsewhere / "log"), "prune\n");

  Road::run(plan);
  EXPECT_EQ(testing::readFile(tools / "log"), "prune\nprune\n");

  Road::Stream stream;
  for (const char* name : {"d", "e"}) EXPECT_EQ(stream.add(item(name, {tool, "prune"})).state, Road::Outcome::State::whole);
  EXPECT_EQ(stream.finish().whole, 2);
  EXPECT_EQ(testing::readFile(tools / "log"), "prune\nprune\nprune\n");
  EXPECT_EQ(History::all().size(), 8u);
}

TEST(Road, CountsAndRecordsOnlyWhatWent) {
  FixtureHome home;
  Road::Plan plan;
  plan.items.push_back(recorded("whole", [] { return Road::Outcome::finished(1000, {.gone = {"/x/whole"}}); }));
  plan.items.push_back(recorded("vanished", [] { return Road::Outcome::alreadyGone(); }));
  plan.items.push_back(recorded("part", [] { return Road::Outcome::leftBehind(Road::Outcome::Why::deleteStopped, "part was only partly deleted", true, 300); }));
  plan.items.push_back(recorded("stuck", [] { return Road::Outcome::leftBehind(Road::Outcome::Why::deleteStopped, "Couldn't delete stuck: Permission denied"); }));
  std::vector<std::size_t> progress;
  const auto result = Road::run(plan, [&](std::size_t finished, std::size_t) { progress.push_back(finished); });
  EXPECT_EQ(result.whole, 1);
  EXPECT_EQ(result.gone, 1);
  EXPECT_EQ(result.left, 2);
  EXPECT_EQ(result.partial, 1);
  EXPECT_EQ(result.bytes, 1300);
  EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3, 4}));
  EXPECT_EQ(Road::aftermath(result),
            "vanished was already gone. 2 failed: part was only partly deleted · Couldn't delete stuck: Permission denied");
  const auto entries = History::all();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "whole");
  EXPECT_EQ(entries[0].bytes, 1000);
  EXPECT_FALSE(entries[0].partial);
  EXPECT_EQ(entries[1].name, "part");
  EXPECT_EQ(entries[1].bytes, 300);
  EXPECT_TRUE(entries[1].partial);
}

// A face that runs several plans (the rules, one after another) tells them as one result: every
// item, name, count and failure in run order, and the first reason the history couldn't be written.
// A face that words each item that stayed finds it under its own name, whatever went around it.
TEST(Road, RunsAddUpToOneResultAndNameWhatStayed) {
  FixtureHome home;
  const auto part = [] { return Road::Outcome::leftBehind(Road::Outcome::Why::deleteStopped, "part was only partly deleted", true, 300); };
  const auto stuck = [] { return Road::Outcome::leftBehind(Road::Outcome::Why::refused, "Refused to delete stuck"); };
  Road::Result result = Road::run({.items = {recorded("whole", [] { return Road::Outcome::finished(1000); }),
                                             recorded("vanished", [] { return Road::Outcome::alreadyGone(); }), recorded("part", part)}});
  result.add(Road::run({.items = {recorded("stuck", stuck), recorded("moved", [] {
                                    Road::Outcome outcome = Road::Outcome::finished(50);
                                    outcome.moved = true;
                                    return outcome;
                                  })}}));
  EXPECT_EQ(result.items.size(), 5u);
  EXPECT_EQ(result.whole, 2);
  EXPECT_EQ(result.gone, 1);
  EXPECT_EQ(result.left, 2);
  EXPECT_EQ(result.partial, 1);
  EXPECT_EQ(result.bytes, 1350);
  EXPECT_EQ(result.moved, 50);
  EXPECT_EQ(result.recorded(), 3);
  EXPECT_EQ(Road::aftermath(result), "vanished was already gone. 2 failed: part was only partly deleted · Refused to delete stuck");
  const auto stayed = result.stayed();
  ASSERT_EQ(stayed.size(), 2u);
  EXPECT_EQ(stayed[0].name, "part");
  EXPECT_TRUE(stayed[0].outcome.partial);
  EXPECT_EQ(stayed[1].name, "stuck");
  EXPECT_EQ(stayed[1].outcome.why, Road::Outcome::Why::refused);

  Road::Result unwritten;
  unwritten.add({.unwritten = Failure{"No space left on device"}});
  unwritten.add({.unwritten = Failure{"Read-only file system"}});
  EXPECT_EQ(unwritten.unwritten, Failure{"No space left on device"});
}

// An item left alone (its name held something else than was listed) is a refusal, not a failure:
// every face's sentences tell it apart, by the item's own words for one and by names for more.
TEST(Road, WhatWasLeftAloneIsNoFailure) {
  FixtureHome home;
  const auto alone = [](const std::string& name) {
    return [name] {
      Road::Outcome outcome = Road::Outcome::leftBehind(Road::Outcome::Why::changed,
                                                        name + " was left alone: what its name holds now isn't what was listed");
      return outcome;
    };
  };
  const auto stuck = [] { return Road::Outcome::leftBehind(Road::Outcome::Why::refused, "Refused to delete stuck"); };
  const struct {
    const char* what;
    std::vector<Road::Item> items;
    std::string aftermath;
  } cases[] = {
      {"one left alone", {recorded("old2.bin", alone("old2.bin"))},
       "old2.bin was left alone: what its name holds now isn't what was listed."},
      {"four left alone",
       {recorded("a", alone("a")), recorded("b", alone("b")), recorded("c", alone("c")), recorded("d", alone("d"))},
       "4 items were left alone (a, b, c…): what their names hold now isn't what was listed."},
      {"left alone and failed", {recorded("stuck", stuck), recorded("old2.bin", alone("old2.bin"))},
       "old2.bin was left alone: what its name holds now isn't what was listed. 1 failed: Refused to delete stuck"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Road::Result result = Road::run({.items = c.items});
    EXPECT_EQ(Road::aftermath(result), c.aftermath);
    EXPECT_EQ(result.left, static_cast<long>(c.items.size())) << "it stayed all the same";
    EXPECT_EQ(result.failures.size() + result.leftAlone.size(), c.items.size());
  }
}

// A plan too large to hold item by item makes each item as its turn comes and keeps no outcome of
// its own: what the face tells of them it keeps as they end, and the result counts, names and
// announces as for a plan of items.
TEST(Road, APlanMadeItemByItemHoldsOneAtATime) {
  FixtureHome home;
  int alive = 0, most = 0;
  struct Alive {
    int* count;
    explicit Alive(int* count) : count(count) { ++*count; }
    Alive(const Alive& other) : count(other.count) { ++*count; }
    ~Alive() { --*count; }
  };
  std::vector<std::size_t> told;
  Road::Result result = Road::run({.count = 6,
                                   .make = [&](std::size_t index) {
                                     auto held = std::make_shared<Alive>(&alive);
                                     most = std::max(most, alive);
                                     const std::string name = "item" + std::to_string(index);
                                     return recorded(name, [held, index, name]() {
                                       if (index == 2) return Road::Outcome::alreadyGone();
                                       if (index == 4) return Road::Outcome::leftBehind(Road::Outcome::Why::refused, "Refused to delete " + name);
                                       return Road::Outcome::finished(10, {.gone = {"/x/" + name}});
                                     });
                                   },
                                   .finished = [&](std::size_t index, const Road::Outcome&) { told.push_back(index); },
                                   .keepsOutcomes = false});
  EXPECT_EQ(most, 1) << "items were held beside each other";
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(told, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(result.items.empty());
  EXPECT_EQ(result.whole, 4);
  EXPECT_EQ(result.bytes, 40);
  EXPECT_EQ(result.goneNames, std::vector<std::string>{"item2"});
  EXPECT_EQ(result.leftNames, std::vector<std::string>{"item4"});
  EXPECT_EQ(result.failures, std::vector<std::string>{"Refused to delete item4"});
  EXPECT_EQ(result.change.gone, (std::vector<std::string>{"/x/item0", "/x/item1", "/x/item3", "/x/item5"}));
  EXPECT_EQ(History::all().size(), 4u);
}

// A delete's sentences call the item what its list calls it (a project's "api/node_modules"),
// where the path's last component alone wouldn't say which it is.
TEST(Road, ADeleteCallsTheItemWhatItsListCallsIt) {
  FixtureHome home;
  testing::writeFile(home / "code/api/node_modules/x", "x");
  testing::writeFile(home / "code/api/target/y", "y");
  const Road::Listed modules = Road::listing(home / "code/api/node_modules"), target = Road::listing(home / "code/api/target");
  std::filesystem::remove_all(home / "code/api/node_modules");
  testing::writeFile(home / "code/api/node_modules/other", "other");
  EXPECT_EQ(Road::removeTree(modules, "api/node_modules").failure,
            "api/node_modules was left alone: what its name holds now isn't what was listed");
  EXPECT_EQ(Road::removeTree(modules).failure, "node_modules was left alone: what its name holds now isn't what was listed");
  EXPECT_EQ(Road::removeTree(target, "api/target").state, Road::Outcome::State::whole);
}

// A status line of the window shows each name and failure written out, so that no line break in a
// name makes a line of the message, and a tool's own lines stay lines.
TEST(Road, AResultAsALineShowsIt) {
  FixtureHome home;
  Road::Result result = Road::run(
      {.items = {recorded("gone\nname", [] { return Road::Outcome::alreadyGone(); }),
                 recorded("x\ny", [] { return Road::Outcome::leftBehind(Road::Outcome::Why::deleteStopped, "Couldn't delete x\ny: busy"); }),
                 {.name = "repo", .work = [] {
                    Road::Outcome outcome = Road::Outcome::leftBehind(Road::Outcome::Why::toolFailed, "fatal: a\nhint: b\u202e");
                    outcome.namesItem = false;
                    return outcome;
                  }}}});
  const Road::Result shown = Road::shown(result);
  EXPECT_EQ(Road::aftermath(shown), "gone\\nname was already gone. 2 failed: Couldn't delete x\\ny: busy · repo: fatal: a\nhint: b\\u202e");
}

// Which runs may do their items at once: deletions of their own paths and works marked
// independent; anything else (tools, Trash moves, administrator commands, a closure that says
// nothing) keeps the whole run in order.
TEST(Road, OnlyDeletionsAndIndependentWorksRunTogether) {
  auto independent = OrvAction::counting([] { return Road::Outcome::unmeasured(); });
  independent.independent = true;
  const OrvItem deletion{.action = OrvAction::removePaths({"/x/a"})};
  const OrvItem sharing{.action = independent};
  const OrvItem closure{.action = OrvAction::counting([] { return Road::Outcome::unmeasured(); })};
  const OrvItem tool{.action = OrvAction::run({{"/usr/bin/true"}})};
  const OrvItem trash{.action = OrvAction::trash({"/x/b"})};
  const OrvItem admin{.action = OrvAction::admin({"/usr/bin/true"})};
  const struct {
    const char* name;
    std::vector<OrvItem> items;
    bool together;
  } cases[] = {
      {"deletions", {deletion, deletion}, true},
      {"independent works", {sharing, sharing}, true},
      {"both", {deletion, sharing}, true},
      {"a closure", {sharing, closure}, false},
      {"a tool", {deletion, tool}, false},
      {"a move to the Trash", {deletion, trash}, false},
      {"an administrator command", {sharing, admin}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(mayRunTogether(c.items), c.together) << c.name;
}

}  // namespace
}  // namespace orvane
