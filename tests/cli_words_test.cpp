#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "core/Road.h"
#include "fixtures/Fixtures.h"
#include "providers/general/TrashFolders.h"

// The command line's words as a script reads them: counts in plain digits, a project's item by its
// path inside the project, and nothing after "Nothing to do." when nothing is pre-selected.

using namespace orvane;
using namespace orvane::testing;
using Json = nlohmann::json;

namespace {

constexpr double day = 86'400;
constexpr int many = 1001;

struct Home {
  FixtureHome home;
  std::string trash() const { return home / ".local/share/Trash/files"; }

  void trashMany() const {
    for (int i = 0; i < many; ++i) writeFile(trash() + "/f" + std::to_string(i), "x");
  }
  void cachesMany() const {
    for (int i = 0; i < many; ++i) writeFile(home / "Library/Caches/app" + std::to_string(i) + "/blob", "x");
  }
  // One project untouched for 60 days, its artefacts pre-selected: a monorepo of `packages`
  // packages with a node_modules each.
  std::string monorepo(int packages) const {
    const std::string root = home / "code/old-shop";
    writeFile(root + "/package.json", "{}");
    for (int i = 0; i < packages; ++i) {
      const std::string package = root + "/packages/p" + std::to_string(i);
      writeFile(package + "/package.json", "{}");
      writeFile(package + "/node_modules/dep/index.js", "x");
    }
    setTreeAge(root, 60 * day);
    return root;
  }
};

// The binary looks at the machine's own volumes; counting Trash items needs a machine without
// Trash folders of its own besides the home one.
bool machineHasOtherTrash() {
  FixtureHome probe;
  return TrashFolders::dirs().size() > 1;
}

std::string said(const std::vector<std::string>& words) {
  std::string text = "orvane";
  for (const auto& word : words) text += " " + word;
  return text;
}

}  // namespace

// Every sentence of the command line built on a count writes it in plain digits, as scripts read
// it back ("1001 items", never "1,001 items"); sizes keep their own format.
TEST(CommandLineWords, CountsAreWrittenInPlainDigits) {
  struct Case {
    const char* what;
    std::function<void(const Home&)> lay;
    std::vector<std::string> words;
    std::string expected;
    bool trash = false;
  };
  const auto trash = [](const Home& h) { h.trashMany(); };
  const auto caches = [](const Home& h) { h.cachesMany(); };
  const auto projects = [](const Home& h) { h.monorepo(many); };
  const Case cases[] = {
      {"the Trash's footer", trash, {"trash"}, "\n1001 items · ", true},
      {"the Trash emptied", trash, {"trash", "empty", "--yes"}, "Deleted 1001 items, freed about ", true},
      {"the safe clean's plan", caches, {"clean", "--safe", "--dry-run"}, "\nWould delete 1001 items, freeing about "},
      {"the safe clean", caches, {"clean", "--safe", "--yes"}, " from 1001 items.\n"},
      {"a screen's summary", projects, {"projects"}, "\n1001 items · "},
      {"a screen's plan", projects, {"projects", "clean", "--selected", "--dry-run"}, "\nWould run 1001 actions, freeing about "},
      {"a screen's clean", projects, {"projects", "clean", "--selected", "--yes"}, " (1001 items done).\n"},
  };
  const bool otherTrash = machineHasOtherTrash();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.trash && otherTrash) continue;  // this machine has Trash folders of its own
    Home h;
    c.lay(h);
    const auto run = runOrvane(c.words);
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << said(c.words) << ":\n" << run.out << run.err;
    EXPECT_EQ(run.out.find("1,001"), std::string::npos) << said(c.words) << ":\n" << run.out;
  }
}

// What had already gone when the Trash was emptied is counted in plain digits too.
TEST(CommandLineWords, WhatHadGoneFromTheTrashIsCountedInPlainDigits) {
  if (machineHasOtherTrash()) GTEST_SKIP() << "this machine has Trash folders of its own";
  Home h;
  h.trashMany();
  const std::string trash = h.trash();
  Road::setSeams({.beforeWork = [&trash](const Road::Item& item) { std::filesystem::remove(trash + "/" + item.name); }});
  const auto run = capture([] { return CLI::run({"trash", "empty", "--yes"}); });
  Road::setSeams({});
  EXPECT_EQ(run.out, "Deleted 0 items, freed about 0 bytes. 1001 items were already gone.\n") << run.err;
}

// A project's item is named by its path inside the project, as its tools name the folder: in the
// listing, the plan and --json alike. The group it is listed under names the project.
TEST(CommandLineWords, AProjectsItemIsNamedByItsPathInTheProject) {
  Home h;
  const std::string root = h.monorepo(1);
  writeFile(root + "/Cargo.toml", "[package]");
  allocateFile(root + "/target/debug/app", 8192);
  setTreeAge(root, 60 * day);
  const std::set<std::string> names = {"packages/p0/node_modules", "target"};

  const auto list = runOrvane({"projects"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(list.out.rfind("old-shop  ", 0), 0u) << list.out;
  for (const auto& name : names) EXPECT_NE(list.out.find("  " + name + "\n"), std::string::npos) << list.out;

  const auto plan = runOrvane({"projects", "clean", "--selected", "--dry-run"});
  for (const auto& name : names) {
    const auto row = plan.out.find("delete ~/code/old-shop/" + name + "\n");
    ASSERT_NE(row, std::string::npos) << plan.out;
    const std::string line = plan.out.substr(plan.out.rfind('\n', row) + 1, row - plan.out.rfind('\n', row) - 1);
    EXPECT_NE(line.find("  " + name + "  "), std::string::npos) << line;
  }

  for (const auto& words : {std::vector<std::string>{"projects", "--json"},
                            std::vector<std::string>{"projects", "clean", "--selected", "--dry-run", "--json"}}) {
    const Json object = Json::parse(runOrvane(words).out);
    const Json& items = object.contains("groups") ? object["groups"][0]["items"] : object["items"];
    std::set<std::string> found;
    for (const auto& item : items) found.insert(item["name"].get<std::string>());
    EXPECT_EQ(found, names) << said(words);
  }
}

// With nothing pre-selected, the plan is that one sentence: no note of the screen follows it
// (here the note that no project was found).
TEST(CommandLineWords, NothingPreSelectedIsOneSentence) {
  Home h;
  for (const auto& words : {std::vector<std::string>{"projects", "clean", "--selected"},
                            std::vector<std::string>{"projects", "clean", "--selected", "--yes"}}) {
    const auto run = runOrvane(words);
    EXPECT_EQ(run.code, 0) << said(words);
    EXPECT_EQ(run.out, "No pre-selected projects items. Nothing to do.\n") << said(words);
  }
}
