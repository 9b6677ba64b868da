/*
 * Tests the `orvane scan` command from outside: each test runs the program through runOrvane, then
 * checks its exit code, its standard error and its JSON or text output. The Fixture builds a fixed
 * tree, and the expected sizes are measured on disk with allocated and duBytes, so they follow the
 * filesystem's block allocation rather than file lengths. Text output is read back by tableRows,
 * which finds the header row and cuts every row below it at the NAME column. Bad paths are
 * expected to exit with 1 and bad words with 2, each with nothing on standard output.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "fixtures/Fixtures.h"
#include "platform/Format.h"

namespace orvane {
namespace {

using nlohmann::json;
using testing::FixtureHome;
using testing::RunResult;
using testing::TempDir;
using testing::allocateFile;
using testing::allocated;
using testing::duBytes;
using testing::makeDirs;
using testing::runOrvane;
using testing::writeFile;

// The fixture's large files are whole multiples of this, so each stands well clear of the small
// files that the output folds into one "under 1 MB" row.
constexpr long long MiB = 1'048'576;

// An empty line in the middle of the text gives an empty string, and tableRows uses that to find
// where the table ends; a final newline adds no extra element.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// One table row: the cells before NAME (blank-padded columns split at runs of two blanks, empty
// cells dropped) and the NAME cell, which starts where the header's NAME starts.
struct Row {
  std::vector<std::string> numbers;
  std::string name;
};

// Returns nothing if no line holds both REAL and NAME. Rows run from the header to the first empty
// line. The cells before NAME are split at runs of two or more blanks, so a formatted size with
// one blank inside it, such as "5.2 MB", stays a single cell.
std::vector<Row> tableRows(const std::string& out) {
  auto all = lines(out);
  auto header = std::find_if(all.begin(), all.end(), [](const std::string& line) {
    return line.find("REAL") != std::string::npos && line.find("NAME") != std::string::npos;
  });
  if (header == all.end()) return {};
  const std::size_t nameAt = header->find("NAME");
  std::vector<Row> rows;
  for (auto line = header + 1; line != all.end() && !line->empty(); ++line) {
    // A row shorter than the NAME column gets an empty name rather than a substr past its end.
    Row row{{}, line->size() > nameAt ? line->substr(nameAt) : ""};
    std::string before = line->substr(0, std::min(nameAt, line->size()));
    std::regex gap("\\s{2,}");
    for (std::sregex_token_iterator cell(before.begin(), before.end(), gap, -1), end; cell != end; ++cell) {
      // Trims each cell; the blank padding at the start of a line gives an empty first cell, which
      // is dropped.
      std::string text = std::regex_replace(cell->str(), std::regex("^\\s+|\\s+$"), "");
      if (!text.empty()) row.numbers.push_back(text);
    }
    rows.push_back(row);
  }
  return rows;
}

// Keeps the output's order, so comparing the result also checks that children are sorted largest
// first.
std::vector<std::string> names(const json& children) {
  std::vector<std::string> result;
  for (const auto& child : children) result.push_back(child["name"]);
  return result;
}

// root/a holds five files of at least 1 MiB (two of them equal) and one small one; root/b.bin is 3 MiB; root/c holds
// one 2 MiB file; two small files lie in the root.
struct Fixture {
  TempDir dir;
  std::string root = dir / "root";

  // Sizes are chosen so the order is plain: a (about 13 MiB) before b.bin (3 MiB) before c (2
  // MiB), and x, y, z, then w and v inside a. That makes 10 files and 2 folders, 12 items in all.
  Fixture() {
    allocateFile(root + "/a/x", 5 * MiB);
    allocateFile(root + "/a/y", 4 * MiB);
    allocateFile(root + "/a/z", 2 * MiB);
    for (const char* name : {"w", "v"}) allocateFile(root + "/a/" + name, MiB);
    writeFile(root + "/a/s", "small");
    allocateFile(root + "/b.bin", 3 * MiB);
    allocateFile(root + "/c/one", 2 * MiB);
    writeFile(root + "/small1", std::string(5000, 'x'));
    writeFile(root + "/small2", "y");
  }
  long long size(const std::string& relative) { return allocated(root + "/" + relative); }
  long long folderA() { return duBytes(root + "/a"); }
  // Only the two root files below the threshold; the small file a/s is counted inside a.
  long long smallBytes() { return size("small1") + size("small2"); }
  long long total() { return duBytes(root); }

  // Fails the test on a nonzero exit or any text on standard error. json::parse throws if the
  // output is not JSON.
  json scanJSON(std::vector<std::string> extra = {}) {
    std::vector<std::string> words{"scan", root, "--json"};
    words.insert(words.end(), extra.begin(), extra.end());
    auto result = runOrvane(words);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return json::parse(result.out);
  }
};

TEST(ScanCommand, JsonDescribesTheRootAndItsLargestChildren) {
  Fixture f;
  auto out = f.scanJSON();
  EXPECT_EQ(out["path"], f.root);
  EXPECT_EQ(out["size"], f.total());
  // With no clones or hard links in the fixture, the freeable figure equals the whole size.
  EXPECT_EQ(out["freeable"], f.total());
  // 12 counts every file and folder under the root (10 files plus a and c); a's 6 counts only its
  // files.
  EXPECT_EQ(out["items"], 12);
  EXPECT_EQ(out["smallItems"], 2);
  EXPECT_EQ(out["smallBytes"], f.smallBytes());
  EXPECT_TRUE(out["elapsed"].is_number());
  ASSERT_EQ(names(out["children"]), (std::vector<std::string>{"a", "b.bin", "c"}));
  const auto& a = out["children"][0];
  EXPECT_EQ(a["path"], f.root + "/a");
  EXPECT_EQ(a["isDir"], true);
  EXPECT_EQ(a["size"], f.folderA());
  EXPECT_EQ(a["items"], 6);
  EXPECT_FALSE(a.contains("children"));  // depth 1 shows no second level
  const auto& file = out["children"][1];
  EXPECT_EQ(file["isDir"], false);
  EXPECT_EQ(file["items"], 1);
  EXPECT_EQ(file["size"], f.size("b.bin"));
}

// At depth 2 each folder child carries children and no file does; c's only child is c/one, so it
// is c's first entry.
TEST(ScanCommand, DepthTwoGivesEveryFirstLevelFolderItsChildren) {
  Fixture f;
  auto out = f.scanJSON({"--depth", "2"});
  for (const auto& child : out["children"]) {
    EXPECT_EQ(child.contains("children"), child["isDir"].get<bool>()) << child["name"];
    if (child.contains("children")) {
      for (const auto& grandchild : child["children"]) EXPECT_FALSE(grandchild.contains("children"));
    }
  }
  EXPECT_EQ(out["children"][2]["children"][0]["path"], f.root + "/c/one");
}

// The expected counts fit an inner limit of top divided by four, rounded down but never below 3:
// 20 gives 5, 16 gives 4, 15 and 12 give 3, and 1 gives 3. Since a holds five large files, 5 is
// all of them.
TEST(ScanCommand, InnerLimitFollowsTop) {
  struct Case {
    std::vector<std::string> words;
    std::size_t topShown, innerShown;
  } cases[] = {
      {{"--depth", "2"}, 3, 5},                 // default top 20: 5 below the first level
      {{"--depth", "2", "--top", "16"}, 3, 4},
      {{"--depth", "2", "--top", "12"}, 3, 3},
      {{"--depth", "2", "--top", "15"}, 3, 3},
      {{"--depth=2", "--top=1"}, 1, 3},         // below 12, always 3: more than at the first level
  };
  Fixture f;
  for (const auto& c : cases) {
    auto out = f.scanJSON(c.words);
    ASSERT_EQ(out["children"].size(), c.topShown) << c.words.back();
    EXPECT_EQ(out["children"][0]["children"].size(), c.innerShown) << c.words.back();
    EXPECT_EQ(names(out["children"][0]["children"])[0], "x");
  }
}

TEST(ScanCommand, TextShowsSummaryTableAndNote) {
  Fixture f;
  auto result = runOrvane({"scan", f.root, "--top", "2", "--depth", "2"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "");  // no terminal, so no spinner
  auto all = lines(result.out);
  ASSERT_GE(all.size(), 4u);
  // Escapes the regex metacharacters in the temporary root path, so that the path matches itself
  // literally.
  std::regex summary(std::regex_replace(f.root, std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&") + ": " +
                     byteFormatter(f.total()) + " \\(" + byteFormatter(f.total()) +
                     " freeable\\) in 12 items, scanned in [0-9]+\\.[0-9]s");
  EXPECT_TRUE(std::regex_match(all[0], summary)) << all[0];
  EXPECT_EQ(all[1], "");
  EXPECT_EQ(all[all.size() - 2], "");
  EXPECT_EQ(all.back(), "REAL is the space deleting would free (reflink clones and hard links excluded).");

  auto rows = tableRows(result.out);
  std::vector<std::string> shown;
  for (const auto& row : rows) shown.push_back(row.name);
  // With --top 2 only a and b.bin get rows; a's three inner rows are indented. c falls into "(1
  // more item)", whose figures are c/one's because that is all c holds.
  EXPECT_EQ(shown, (std::vector<std::string>{"a/", "  x", "  y", "  z", "b.bin", "(1 more item)", "(2 items under 1 MB)"}));
  EXPECT_EQ(rows[0].numbers,
            (std::vector<std::string>{byteFormatter(f.folderA()), byteFormatter(f.folderA()), "6"}));
  // A file row has no ITEMS cell, so only the REAL and SIZE figures appear.
  EXPECT_EQ(rows[4].numbers, (std::vector<std::string>{byteFormatter(f.size("b.bin")), byteFormatter(f.size("b.bin"))}));
  EXPECT_EQ(rows[5].numbers, (std::vector<std::string>{byteFormatter(f.size("c/one")), byteFormatter(f.size("c/one"))}));
  // The small-items row shows one figure: the combined size of small1 and small2.
  EXPECT_EQ(rows[6].numbers, std::vector<std::string>{byteFormatter(f.smallBytes())});
}

// With --top 3 all three large children fit, so no "more" row appears; the small-items row still
// does.
TEST(ScanCommand, NoRemainderRowWhenEveryChildIsShown) {
  Fixture f;
  auto rows = tableRows(runOrvane({"scan", f.root, "--top", "3"}).out);
  std::vector<std::string> shown;
  for (const auto& row : rows) shown.push_back(row.name);
  EXPECT_EQ(shown, (std::vector<std::string>{"a/", "b.bin", "c/", "(2 items under 1 MB)"}));
}

// One small file yields "1 item" in the singular, a table with only the small-items row and an
// empty JSON children array. An empty folder still prints the header, with columns two blanks
// apart, but no rows.
TEST(ScanCommand, SmallAndEmptyFolders) {
  TempDir dir;
  writeFile(dir / "small/one", "1");
  makeDirs(dir / "empty");

  auto small = runOrvane({"scan", dir / "small"});
  ASSERT_EQ(small.code, 0);
  EXPECT_NE(small.out.find(" in 1 item, "), std::string::npos) << small.out;
  auto rows = tableRows(small.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "(1 item under 1 MB)");
  auto asJSON = json::parse(runOrvane({"scan", dir / "small", "--json"}).out);
  EXPECT_EQ(asJSON["children"], json::array());

  auto empty = runOrvane({"scan", dir / "empty"});
  ASSERT_EQ(empty.code, 0);
  EXPECT_NE(empty.out.find(" in 0 items, "), std::string::npos);
  EXPECT_TRUE(tableRows(empty.out).empty());
  EXPECT_NE(empty.out.find("REAL  SIZE  ITEMS  NAME\n"), std::string::npos);
}

// The text summary names the home folder as "~", while JSON gives its full path.
TEST(ScanCommand, WithoutAPathScansTheHomeFolder) {
  FixtureHome home;
  allocateFile(home / "stuff/big", 2 * MiB);
  auto result = runOrvane({"scan"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out.rfind("~: ", 0), 0u) << result.out;
  auto asJSON = json::parse(runOrvane({"scan", "--json"}).out);
  EXPECT_EQ(asJSON["path"], home.path());
}

// A file and a missing path fail alike, and the message shows the path with ~ expanded.
TEST(ScanCommand, PathsThatAreNotFoldersFail) {
  FixtureHome home;
  writeFile(home / "file", "x");
  for (const std::string& word : {std::string("~/file"), std::string("~/missing")}) {
    auto result = runOrvane({"scan", word});
    EXPECT_EQ(result.code, 1) << word;
    EXPECT_EQ(result.out, "");
    std::string expected = home.path() + (word == "~/file" ? "/file" : "/missing");
    EXPECT_EQ(result.err, "orvane: not a folder: " + expected + "\n");
  }
}

// Only the start of standard error is compared, through rfind at position 0. In the third case
// --depth comes first and is also bad, yet the error expected is the one about --top.
TEST(ScanCommand, BadWordsAreUsageErrors) {
  TempDir dir;
  struct Case {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"scan", dir.path(), "--top", "0"}, "orvane: --top expects a number ≥ 1, got '0'\n"},
      {{"scan", dir.path(), "--depth", "abc"}, "orvane: --depth expects a number ≥ 1, got 'abc'\n"},
      {{"scan", "--depth", "x", "--top", "y"}, "orvane: --top expects a number ≥ 1, got 'y'\n"},
      {{"scan", "a", "b"}, "orvane: unexpected argument 'b'\n"},
  };
  for (const auto& c : cases) {
    auto result = runOrvane(c.words);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
  }
}

}  // namespace
}  // namespace orvane
