// Names found on disk in what the command line prints: its text can't drive the terminal or fake a
// line, and its JSON gives the names back exactly.

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "fixtures/Fixtures.h"

namespace orvane {
namespace {

using Json = nlohmann::json;
using testing::FixtureHome;
using testing::RunResult;
using testing::allocateFile;
using testing::makeDirs;
using testing::runOrvane;
using testing::setTreeAge;
using testing::writeFile;

// Names an adversary can give a file, each a way to act on the terminal or to change what a line
// reads as. All are UTF-8 but the last.
const std::vector<std::string> craftedNames = {
    "csi-\x1b[2J\x1b[Hcleared",                     // clears the screen, cursor home
    "osc-title-\x1b]0;owned\x07",                    // sets the window title
    "osc8-\x1b]8;;file:x\x1b\\link\x1b]8;;\x1b\\",  // a hyperlink
    "osc52-\x1b]52;c;cm0gLXJmIH4=\x07",              // writes the clipboard
    "cr-over\rFreed 0 B",                            // overwrites the start of the line
    "nl-fake\nFreed 99 GB from 1 item.",             // a line of its own
    "c1-csi-\xc2\x9b" "2J",                          // the 8-bit CSI, written as UTF-8
    "c1-osc-\xc2\x9d" "0;t\xc2\x9c",
    "del-\x7f",
    "tab-\tname",
    "bidi-\xe2\x80\xae" "fdp.sh",                    // right-to-left override: reads "hs.pdf"
    "isolate-\xe2\x81\xa7x\xe2\x81\xa9",
    "mark-\xe2\x80\x8f",
};
const std::string latin1Name = "latin1-caf\xe9";  // a byte that isn't UTF-8

// Where in `text` a terminal would be driven or a line would read as something else: a control
// character other than the line break, DEL, a C1 control, a direction mark, embedding, override
// or isolate, or a byte that isn't UTF-8. Empty when there is none.
std::string hiddenIn(const std::string& text) {
  try {
    (void)Json(text).dump();
  } catch (const std::exception&) {
    return "a byte that isn't UTF-8";
  }
  const auto around = [&](std::size_t at) {
    return " at " + std::to_string(at) + ": " + CLI::escapeControl(text.substr(at < 20 ? 0 : at - 20, 40));
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    const auto third = at + 2 < text.size() ? static_cast<unsigned char>(text[at + 2]) : 0;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return "control byte" + around(at);
    if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) return "C1 control" + around(at);
    if (byte == 0xd8 && next == 0x9c) return "Arabic letter mark" + around(at);
    if (byte == 0xe2 && next == 0x80 && (third == 0x8e || third == 0x8f || (third >= 0xaa && third <= 0xae)))
      return "direction mark or override" + around(at);
    if (byte == 0xe2 && next == 0x81 && third >= 0xa6 && third <= 0xa9) return "direction isolate" + around(at);
  }
  return "";
}

void expectShownSafely(const RunResult& run, const std::string& what) {
  EXPECT_EQ(hiddenIn(run.out), "") << what << " (standard output)\n" << run.out;
  EXPECT_EQ(hiddenIn(run.err), "") << what << " (standard error)\n" << run.err;
}

Json parsed(const RunResult& run) {
  EXPECT_TRUE(Json::accept(run.out)) << run.out;
  return Json::parse(run.out, nullptr, false);
}

// The names a JSON listing holds under `key`, at any depth, each cut to its last path component.
void collectNames(const Json& value, const std::string& key, std::set<std::string>& names) {
  if (value.is_object()) {
    for (const auto& [name, inner] : value.items()) {
      if (name == key && inner.is_string()) {
        const std::string text = inner.get<std::string>();
        names.insert(text.substr(text.rfind('/') + 1));
      }
      collectNames(inner, key, names);
    }
  } else if (value.is_array()) {
    for (const auto& inner : value) collectNames(inner, key, names);
  }
}

// The JSON holds every crafted name exactly as spelt (escapeNonUtf8: the byte that isn't UTF-8 as
// \xHH, a backslash as \\), and shows on a terminal as text: its strings escape what doesn't show
// (JSON lets C1 and DEL through raw).
void expectExactJSON(const RunResult& run, const std::string& key, const std::string& what, bool withLatin1 = true) {
  ASSERT_EQ(run.code, 0) << what << "\n" << run.err;
  EXPECT_EQ(hiddenIn(run.out), "") << what << "\n" << run.out;
  std::set<std::string> names;
  collectNames(parsed(run), key, names);
  for (const auto& name : craftedNames)
    EXPECT_EQ(names.count(escapeNonUtf8(name)), 1u) << what << ": " << CLI::escapeControl(name);
  if (withLatin1) {
    EXPECT_EQ(names.count("latin1-caf\\xe9"), 1u) << what << ": the stray byte is written as every face writes it";
  }
}

struct CraftedHome {
  FixtureHome home;
  std::string trash() const { return home / ".local/share/Trash/files"; }

  // Every crafted name as a file in `folder`, `bytes` each.
  void files(const std::string& folder, long long bytes = 4096) const {
    for (const auto& name : craftedNames) allocateFile(folder + "/" + name, bytes);
    allocateFile(folder + "/" + latin1Name, bytes);
  }
};

TEST(NamesFromDisk, ScanShowsThemEscapedAndListsThemExactly) {
  CraftedHome h;
  const std::string folder = h.home / "Downloads";
  h.files(folder, 2 << 20);
  auto text = runOrvane({"scan", folder, "--top", "100"});
  EXPECT_EQ(text.code, 0) << text.err;
  expectShownSafely(text, "scan");
  EXPECT_NE(text.out.find("cr-over\\rFreed 0 B"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("bidi-\\u202efdp.sh"), std::string::npos) << text.out;
  expectExactJSON(runOrvane({"scan", folder, "--top", "100", "--json"}), "name", "scan --json");
}

// The folder scanned, a folder that isn't one and a word too many all come back in the text.
TEST(NamesFromDisk, ScanNamesTheFolderItWasGivenEscaped) {
  CraftedHome h;
  std::vector<std::string> names = craftedNames;
  names.push_back(latin1Name);
  for (const auto& name : names) {
    const std::string folder = h.home / name;
    makeDirs(folder);
    auto scanned = runOrvane({"scan", folder});
    expectShownSafely(scanned, "scan of " + CLI::escapeControl(name));
    EXPECT_NE(scanned.out.find(CLI::escapeControl(name) + ": "), std::string::npos) << scanned.out;
    auto missing = runOrvane({"scan", folder + "-gone"});
    EXPECT_EQ(missing.code, 1);
    expectShownSafely(missing, "scan of a missing " + CLI::escapeControl(name));
    EXPECT_NE(missing.err.find("not a folder: "), std::string::npos) << missing.err;
    // As a glob gives them: `orvane scan ~/*`.
    auto extra = runOrvane({"scan", h.home.path(), folder});
    EXPECT_EQ(extra.code, 2);
    expectShownSafely(extra, "an extra word " + CLI::escapeControl(name));
    auto unknown = runOrvane({name});
    EXPECT_EQ(unknown.code, 2);
    expectShownSafely(unknown, "an unknown command " + CLI::escapeControl(name));
  }
}

TEST(NamesFromDisk, JunkItemsShowEscapedAndListExactly) {
  CraftedHome h;
  h.files(h.home / ".cache");
  auto text = runOrvane({"junk", "--items"});
  EXPECT_EQ(text.code, 0) << text.err;
  expectShownSafely(text, "junk --items");
  EXPECT_NE(text.out.find("nl-fake\\nFreed 99 GB"), std::string::npos) << text.out;
  expectShownSafely(runOrvane({"clean", "--safe", "--dry-run"}), "clean --dry-run");
  expectExactJSON(runOrvane({"junk", "--json"}), "path", "junk --json");
}

TEST(NamesFromDisk, TrashShowsThemEscapedAndListsThemExactly) {
  CraftedHome h;
  h.files(h.trash());
  auto text = runOrvane({"trash", "list"});
  EXPECT_EQ(text.code, 0) << text.err;
  expectShownSafely(text, "trash list");
  EXPECT_NE(text.out.find("isolate-\\u2067x\\u2069"), std::string::npos) << text.out;
  expectShownSafely(runOrvane({"trash", "empty", "--dry-run"}), "trash empty --dry-run");
  expectExactJSON(runOrvane({"trash", "list", "--json"}), "name", "trash list --json");
}

// The history file keeps the names of what went, as found on disk.
TEST(NamesFromDisk, HistoryShowsThemEscapedAndListsThemExactly) {
  CraftedHome h;
  Json entries = Json::array();
  for (const auto& name : craftedNames) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", entries.size());
    entries.push_back({{"id", id}, {"date", "2024-03-01T09:30:00Z"}, {"category", "Trash"},
                       {"name", h.home / ("Downloads/" + name)}, {"bytes", 4096}});
  }
  writeFile(h.home / ".local/share/Orvane/history.json", entries.dump());
  auto text = runOrvane({"history", "--limit", "100"});
  EXPECT_EQ(text.code, 0) << text.err;
  expectShownSafely(text, "history");
  EXPECT_NE(text.out.find("~/Downloads/osc52-\\x1b]52;c;"), std::string::npos) << text.out;
  expectExactJSON(runOrvane({"history", "--limit", "100", "--json"}), "name", "history --json", false);
}

// A project folder's name is a group title on a developer screen.
TEST(NamesFromDisk, ScreensShowThemEscapedAndListThemExactly) {
  CraftedHome h;
  for (const auto& name : craftedNames) {
    const std::string project = h.home / ("code/" + name);
    writeFile(project + "/package.json", "{}");
    allocateFile(project + "/node_modules/dep/index.js", 4096);
    writeFile(project + "/.git/HEAD", "ref: refs/heads/main\n");
  }
  setTreeAge(h.home / "code", 90 * 86'400.0);
  auto text = runOrvane({"projects"});
  EXPECT_EQ(text.code, 0) << text.err;
  expectShownSafely(text, "projects");
  expectShownSafely(runOrvane({"projects", "clean", "--selected", "--dry-run"}), "projects clean --dry-run");
  auto json = runOrvane({"projects", "--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(hiddenIn(json.out), "") << json.out;
  std::set<std::string> titles;
  collectNames(parsed(json), "title", titles);
  for (const auto& name : craftedNames) EXPECT_EQ(titles.count(escapeNonUtf8(name)), 1u) << CLI::escapeControl(name);
}

// ---- the writers -----------------------------------------------------------------------------

TEST(LineWriters, KeepTheirLineBreaksAndEscapeEverythingElse) {
  auto run = testing::capture([] {
    CLI::printLine("Freed 1 MB.\n  gone: a\x1b]0;t\x07" "b\rc\xc2\x9b\xe2\x80\xae\xff");
    CLI::printError("orvane: x\x1b[2Jy\n");
    return 0;
  });
  EXPECT_EQ(run.out, "Freed 1 MB.\n  gone: a\\x1b]0;t\\x07b\\rc\\u009b\\u202e\\xff\n");
  EXPECT_EQ(run.err, "orvane: x\\x1b[2Jy\n\n");
}

// A command shown for the user to run passes through the same writers: it must come out as built,
// so that bash still reads every word back exactly.
TEST(LineWriters, LeaveCommandsToRunAsBuilt) {
  std::vector<std::string> names = craftedNames;
  names.push_back(latin1Name);
  names.push_back("it's \\x1b here");
  for (const auto& name : names) {
    const std::string command = CLI::commandText({"rm", "-rf", "--", name});
    EXPECT_EQ(CLI::escapeControl(command), command);
  }
}

TEST(JsonWriter, EscapesWhatDoesntShowAndReadsBackTheSame) {
  const std::string name = "a\x1b" "b\x7f" "c\xc2\x9b" "d\xe2\x80\xae" "e\xf3\xa0\x80\x81" "f é — 日本";
  auto run = testing::capture([&] {
    CLI::emit({{"name", name}});
    return 0;
  });
  EXPECT_EQ(run.out, "{\n  \"name\": \"a\\u001bb\\u007fc\\u009bd\\u202ee\\udb40\\udc01f é — 日本\"\n}\n");
  EXPECT_EQ(Json::parse(run.out)["name"], name);
}

}  // namespace
}  // namespace orvane
