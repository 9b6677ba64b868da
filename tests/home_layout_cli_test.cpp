#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

#include "fixtures/Ext4Volume.h"
#include "fixtures/Fixtures.h"

using namespace orvane::testing;
using nlohmann::json;

namespace {

constexpr double day = 86'400;
constexpr long long kib = 1024;

// Where a developer's home keeps each kind of thing, laid out as Linux lays it out (XDG base
// folders) or as a Mac does (~/Library).
struct Layout {
  std::string name, caches, support, logs;
};

const Layout linuxLayout{"Linux", ".cache", ".config", ".local/state"};
const Layout macLayout{"macOS", "Library/Caches", "Library/Application Support", "Library/Logs"};

// Lays out the home; Downloads is a volume of its own, kept alive by the caller, where a download
// can be dated as arrived 100 days ago (birth time included, which no system call sets).
std::unique_ptr<Ext4Volume> lay(const FixtureHome& home, const Layout& at) {
  allocateFile(home / at.caches + "/com.example.app/data", 64 * kib);
  // Big enough for the large-files screen, which never offers the inside of a cache.
  allocateFile(home / at.caches + "/big-app/blob", 500'000'000);
  allocateFile(home / at.support + "/Code/GPUCache/data", 16 * kib);
  allocateFile(home / at.logs + "/tool.log", 8 * kib);
  allocateFile(home / at.caches + "/JetBrains/IntelliJIdea2023.1/data", 48 * kib);
  allocateFile(home / at.caches + "/JetBrains/IntelliJIdea2024.3/data", 16 * kib);
  allocateFile(home / at.support + "/JetBrains/IntelliJIdea2024.3/data", 8 * kib);
  // Package managers keep their caches in ~/.cache on both systems.
  allocateFile(home / ".cache/pip/wheels/w.whl", 32 * kib);
  // Kept the same way on both systems.
  std::string extensions = home / ".vscode/extensions";
  for (const char* folder : {"example.linter-2.1.0", "example.linter-2.3.0", "old.theme-1.0.0"})
    allocateFile(extensions + "/" + folder + "/package.json", 4 * kib);
  writeFile(extensions + "/.obsolete", R"({"old.theme-1.0.0": true})");
  auto downloads = std::make_unique<Ext4Volume>(home / "Downloads");
  allocateFile(home / "Downloads/tool_1.0_amd64.deb", 24 * kib);
  if (downloads->available() && !downloads->backdate({"tool_1.0_amd64.deb"}, 100 * day))
    ADD_FAILURE() << "couldn't date the download back on its volume";
  allocateFile(home / "Movies/film.mkv", 500'000'000);
  return downloads;
}

std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What a screen shows apart from where the things lie: paths, and the texts made of them, go.
json withoutPaths(json value) {
  if (value.is_object()) {
    for (const char* key : {"id", "path", "action"}) value.erase(key);
    if (value.contains("selected")) value.erase("detail");  // an item's, which may list its folders
    for (auto& [key, member] : value.items()) member = withoutPaths(member);
  } else if (value.is_array()) {
    for (auto& member : value) member = withoutPaths(member);
  }
  return value;
}

// A file of half a gigabyte may take a block more or less for its extent tree from one run to the
// next, so sizes that large are compared in whole megabytes.
json roughSizes(json value) {
  if (value.is_number_integer() && value.get<long long>() > 100'000'000) return value.get<long long>() / 1'000'000;
  if (value.is_structured())
    for (auto& member : value) member = roughSizes(member);
  return value;
}

// Junk items are a path and a size: the path's last component is what both layouts share.
json junkByName(json junk) {
  for (auto& category : junk["categories"]) {
    std::vector<std::pair<std::string, long long>> items;
    for (const auto& item : category["items"]) items.emplace_back(lastComponent(item["path"]), item["size"]);
    std::sort(items.begin(), items.end());
    category["items"] = items;
  }
  return junk;
}

json screen(const std::vector<std::string>& words) {
  auto run = runOrvane(words);
  EXPECT_EQ(run.code, 0) << run.err;
  return json::parse(run.out);
}

const json* group(const json& result, const std::string& id) {
  for (const auto& g : result["groups"])
    if (g["id"] == id) return &g;
  return nullptr;
}

std::vector<std::string> names(const json& items, const std::string& key = "name") {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(key == "path" ? lastComponent(item[key]) : item[key].get<std::string>());
  std::sort(out.begin(), out.end());
  return out;
}

struct Seen {
  json junk, ide, large;
};

Seen seenOn(const Layout& at) {
  FixtureHome home(HomeSpace::sparseVolume);
  ScopedEnv gradle("GRADLE_USER_HOME", std::nullopt);
  auto downloads = lay(home, at);
  return {roughSizes(junkByName(screen({"junk", "--json"}))), withoutPaths(screen({"ide", "--json"})),
          roughSizes(withoutPaths(screen({"large", "--json"})))};
}

}  // namespace

TEST(HomeLayoutCommandLine, LinuxHomeListedWithTheRules) {
  FixtureHome home(HomeSpace::sparseVolume);
  ScopedEnv gradle("GRADLE_USER_HOME", std::nullopt);
  auto downloads = lay(home, linuxLayout);
  if (!downloads->available()) GTEST_SKIP() << downloads->why();
  writeFile(home / ".local/state/bash/history", "ls\n");  // state, never a log

  auto items = runOrvane({"junk", "--items"});
  ASSERT_EQ(items.code, 0) << items.err;
  for (const char* shown : {"~/.cache/com.example.app", "~/.cache/big-app", "~/.config/Code/GPUCache",
                            "~/.local/state/tool.log", "~/.cache/pip", "~/Downloads/tool_1.0_amd64.deb"})
    EXPECT_NE(items.out.find(shown), std::string::npos) << shown << " in\n" << items.out;
  EXPECT_EQ(items.out.find("history"), std::string::npos) << items.out;

  auto junk = screen({"junk", "--json"});
  std::map<std::string, json> byId;
  for (const auto& category : junk["categories"]) byId[category["id"]] = category;
  EXPECT_EQ(byId["caches"]["detail"], "App caches in ~/.cache. Apps rebuild them when needed.");
  EXPECT_EQ(byId["logs"]["detail"], "Diagnostic logs in ~/.local/state.");
  // The IDE versions are the IDE screen's, which keeps the current one.
  EXPECT_EQ(names(byId["caches"]["items"], "path"), (std::vector<std::string>{"big-app", "com.example.app"}));
  EXPECT_EQ(names(byId["dev"]["items"], "path"), std::vector<std::string>{"pip"});
  EXPECT_EQ(names(byId["logs"]["items"], "path"), std::vector<std::string>{"tool.log"});
  EXPECT_EQ(names(byId["installers"]["items"], "path"), std::vector<std::string>{"tool_1.0_amd64.deb"});
  EXPECT_FALSE(byId["installers"]["safe"].get<bool>());

  auto ide = screen({"ide", "--json"});
  const json* idea = group(ide, "ide-IntelliJIdea");
  ASSERT_TRUE(idea) << ide.dump(1);
  ASSERT_EQ((*idea)["items"].size(), 2u);
  EXPECT_EQ((*idea)["items"][0]["name"], "IntelliJ IDEA Ultimate 2024.3");
  EXPECT_FALSE((*idea)["items"][0]["selected"].get<bool>()) << "the current version";
  EXPECT_EQ((*idea)["items"][1]["name"], "IntelliJ IDEA Ultimate 2023.1");
  EXPECT_TRUE((*idea)["items"][1]["selected"].get<bool>());
  const json* code = group(ide, "ext-VS Code");
  ASSERT_TRUE(code) << ide.dump(1);
  EXPECT_EQ(names((*code)["items"]), (std::vector<std::string>{"example.linter-2.1.0", "old.theme-1.0.0"}));

  auto large = screen({"large", "--json"});
  ASSERT_TRUE(group(large, "large"));
  EXPECT_EQ(names((*group(large, "large"))["items"]), std::vector<std::string>{"film.mkv"});
  ASSERT_TRUE(group(large, "downloads"));
  EXPECT_EQ(names((*group(large, "downloads"))["items"]), std::vector<std::string>{"tool_1.0_amd64.deb"});
}

TEST(HomeLayoutCommandLine, MacLayoutGivesTheSameResult) {
  auto onLinux = seenOn(linuxLayout);
  auto onMac = seenOn(macLayout);
  EXPECT_EQ(onLinux.junk, onMac.junk) << onLinux.junk.dump(1) << "\n" << onMac.junk.dump(1);
  EXPECT_EQ(onLinux.ide, onMac.ide) << onLinux.ide.dump(1) << "\n" << onMac.ide.dump(1);
  EXPECT_EQ(onLinux.large, onMac.large) << onLinux.large.dump(1) << "\n" << onMac.large.dump(1);
}
