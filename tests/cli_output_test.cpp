/*
 * Tests the command line's output helpers: table layout, escaping of text for a terminal or for
 * storage, display width, counts, path shortening and expansion, rounding, JSON writing, the
 * spinner line and the busy indicator. Each test either compares a helper's return value or runs
 * the helper inside `capture`, which records standard output, standard error and the status the
 * callable returns. The busy tests at the end use `TerminalStderr` to point file descriptor 2 at a
 * pseudo-terminal, so the test can read back what was drawn there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "CliCapture.h"
#include "cli/CLI.h"
#include "fixtures/Fixtures.h"

using namespace orvane;
using orvane::testing::capture;

namespace {

// Runs `CLI::table` under `capture` and keeps only standard output; the lambda returns 0 as the
// recorded status.
std::string tableText(const std::vector<std::vector<std::string>>& rows,
                      const std::vector<CLI::Align>& align, const std::string& indent = "") {
  return capture([&] {
           CLI::table(rows, align, indent);
           return 0;
         }).out;
}

using CLI::Align;

// Column widths are 9 ("Purgeable") and 5 ("12 MB"), joined by two spaces: "Total" gets 4 spaces
// of padding plus 2, then " 1 GB" right-aligned, which makes 7 spaces before "1".
TEST(Table, AlignsColumnsAndDropsTrailingBlanks) {
  // The last column is left-aligned and empty on some rows: those rows end after the size.
  EXPECT_EQ(tableText({{"Total", "1 GB", ""}, {"Purgeable", "12 MB", "freed on demand"}},
                      {Align::left, Align::right, Align::left}),
            "Total       1 GB\n"
            "Purgeable  12 MB  freed on demand\n");
}

// The indent goes before each row; "a" is padded to 3, then 2 spaces, then "1" right-aligned in 3,
// which gives 6 spaces between "a" and "1".
TEST(Table, IndentsAndRightAlignsTheLastColumn) {
  EXPECT_EQ(tableText({{"a", "1"}, {"bbb", "100"}}, {Align::left, Align::right}, "  "),
            "  a      1\n"
            "  bbb  100\n");
}

// Only the first column has an alignment given, so the other two are left-aligned; the one-cell
// row ends right after " 22", with no padding for the missing cells.
TEST(Table, ColumnsWithoutAnAlignmentAreLeftAndRowsMayBeShort) {
  EXPECT_EQ(tableText({{"1", "x", "y"}, {"22"}, {"333", "long", "z"}}, {Align::right}),
            "  1  x     y\n"
            " 22\n"
            "333  long  z\n");
}

// No rows means no output at all, not even a line break.
TEST(Table, NoRowsPrintNothing) { EXPECT_EQ(tableText({}, {Align::left}), ""); }

TEST(Table, MeasuresCharactersNotBytes) {
  // "é" written as e + combining acute is one character; "—" is three bytes but one character.
  EXPECT_EQ(tableText({{"Cafe\u0301", "1"}, {"—", "22"}, {"abcd", "3"}}, {Align::left, Align::right}),
            "Cafe\u0301   1\n"
            "—     22\n"
            "abcd   3\n");
}

// Cells are escaped before they are measured: the escaped first cell is 24 characters wide, so
// "ok" is padded to 24.
TEST(Table, EscapesControlCharactersSoNamesCannotDriveTheTerminal) {
  std::string out = tableText({{"evil\x1b]0;title\x07name", "x"}, {"ok", "y"}}, {Align::left});
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
  EXPECT_EQ(out,
            "evil\\x1b]0;title\\x07name  x\n"
            "ok                        y\n");
}

TEST(EscapeControl, Cases) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain — ünïcode", "plain — ünïcode"},
      {"tab\there", "tab\\there"},
      {"line\nbreak\r", "line\\nbreak\\r"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b csi", "c1 \\u009b csi"},
      {"broken \xff\xfe utf8", "broken \\xff\\xfe utf8"},
      {"cut \xe2\x80", "cut \\xe2\\x80"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"override \xe2\x80\xae" "fdp.sh", "override \\u202efdp.sh"},
      {"isolate \xe2\x81\xa7x\xe2\x81\xa9 mark \xe2\x80\x8f", "isolate \\u2067x\\u2069 mark \\u200f"},
      {"tag \xf3\xa0\x80\x81", "tag \\U000e0001"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"already \\x1b shown", "already \\x1b shown"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(CLI::escapeControl(text), expected) << text;
}

// How a name found on disk is spelt where only UTF-8 can be (the history, JSON), and shown in a
// row or a cell: each byte that isn't UTF-8 as \xHH and a backslash as \\, so that the name with
// the byte E9 and the one with the four characters \xe9 never read the same, and the spelling
// gives the bytes back. Shown, what doesn't show is escaped too; stored, every character is kept
// (the faces escape it as they show it).
TEST(EscapeNonUtf8, SpellsEachNameItsOwnWayAndGivesItsBytesBack) {
  // `stored` is what `escapeNonUtf8` must return; `shown` is what `CLI::escapeName` must return.
  const struct {
    std::string name, stored, shown;
  } cases[] = {
      {"plain — ünïcode", "plain — ünïcode", "plain — ünïcode"},
      {"caf\xe9", "caf\\xe9", "caf\\xe9"},
      {"caf\\xe9", "caf\\\\xe9", "caf\\\\xe9"},
      {"back\\slash\\", "back\\\\slash\\\\", "back\\\\slash\\\\"},
      {"cut \xe2\x80", "cut \\xe2\\x80", "cut \\xe2\\x80"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80", "surrogate \\xed\\xa0\\x80"},
      {"line\nbreak \xe2\x80\xae", "line\nbreak \xe2\x80\xae", "line\\nbreak \\u202e"},
  };
  std::set<std::string> stored, shown;
  for (const auto& c : cases) {
    EXPECT_EQ(escapeNonUtf8(c.name), c.stored) << CLI::escapeControl(c.name);
    // Unescaping the stored spelling must give back the original bytes, so storage loses nothing.
    EXPECT_EQ(unescapeNonUtf8(escapeNonUtf8(c.name)), c.name) << CLI::escapeControl(c.name);
    EXPECT_EQ(CLI::escapeName(c.name), c.shown) << CLI::escapeControl(c.name);
    // Passing a shown name through `escapeControl` again must leave it unchanged, so a line writer
    // never escapes twice.
    EXPECT_EQ(CLI::escapeControl(CLI::escapeName(c.name)), c.shown) << "a line may hold what a cell shows";
    stored.insert(escapeNonUtf8(c.name));
    shown.insert(CLI::escapeName(c.name));
  }
  // One entry per case in each set proves that no two names share a spelling, for example the byte
  // E9 and the four characters \xe9.
  EXPECT_EQ(stored.size(), std::size(cases));
  EXPECT_EQ(shown.size(), std::size(cases));
}

// A combining mark adds no width; a stray invalid byte counts as one.
TEST(DisplayWidth, CountsUserPerceivedCharacters) {
  EXPECT_EQ(CLI::displayWidth(""), 0u);
  EXPECT_EQ(CLI::displayWidth("abc"), 3u);
  EXPECT_EQ(CLI::displayWidth("·—…"), 3u);
  EXPECT_EQ(CLI::displayWidth("e\u0301"), 1u);
  EXPECT_EQ(CLI::displayWidth("\xff"), 1u);
}

// Counts are plain digits, never grouped: a script reads "1001 items" back as a number.
TEST(Plural, Counts) {
  EXPECT_EQ(CLI::plural(1, "item"), "1 item");
  EXPECT_EQ(CLI::plural(0, "item"), "0 items");
  EXPECT_EQ(CLI::plural(2, "action"), "2 actions");
  // Only exactly 1 takes the singular, so -1 is "items".
  EXPECT_EQ(CLI::plural(-1, "item"), "-1 items");
  EXPECT_EQ(CLI::plural(1001, "item"), "1001 items");
  EXPECT_EQ(CLI::plural(1234567, "more item"), "1234567 more items");
  EXPECT_EQ(CLI::plural(-1204, "item"), "-1204 items");
}

// Only the home folder itself or a path under "home/" is shortened; a sibling that merely starts
// with the same text keeps its full path.
TEST(Tilde, ShortensOnlyTheHomeFolderAndBelow) {
  orvane::testing::FixtureHome home;
  const std::string h = home.path();
  EXPECT_EQ(CLI::tilde(h), "~");
  EXPECT_EQ(CLI::tilde(h + "/Desktop"), "~/Desktop");
  EXPECT_EQ(CLI::tilde(h + "/a/b c"), "~/a/b c");
  EXPECT_EQ(CLI::tilde(h + "-sibling/x"), h + "-sibling/x");
  EXPECT_EQ(CLI::tilde(h + "x"), h + "x");
  EXPECT_EQ(CLI::tilde("/usr/bin"), "/usr/bin");
}

// Changes the process's working directory, which every later test in the process shares, so it is
// restored at the end.
TEST(Expand, MakesTypedPathsAbsolute) {
  orvane::testing::FixtureHome home;
  orvane::testing::TempDir work;
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  EXPECT_EQ(CLI::expand("~"), home.path());
  EXPECT_EQ(CLI::expand("~/Projects/x"), home.path() + "/Projects/x");
  EXPECT_EQ(CLI::expand("name"), work.path() + "/name");
  // A dot component, a doubled slash and a trailing slash are each removed.
  EXPECT_EQ(CLI::expand("./a//b/"), work.path() + "/a/b");
  // ".." is resolved where the folder before it exists (the platform keeps it otherwise).
  orvane::testing::makeDirs(work / "sub");
  EXPECT_EQ(CLI::expand("sub/../other"), work.path() + "/other");
  EXPECT_EQ(CLI::expand(work.path() + "/sub/./../x"), work.path() + "/x");
  std::filesystem::current_path(old);
}

// 0.1 + 0.2 comes out as 0.3, not the raw double; 99.96 rounds up to 100.0; 1.005 is stored as a
// double just below 1.005, so at 2 places it rounds down to 1.00, which is dumped as "1.0".
TEST(Decimal, KeepsAtMostTheGivenPlaces) {
  EXPECT_EQ(nlohmann::json(CLI::decimal(62.345678, 1)).dump(), "62.3");
  EXPECT_EQ(nlohmann::json(CLI::decimal(0.1 + 0.2, 2)).dump(), "0.3");
  EXPECT_EQ(nlohmann::json(CLI::decimal(99.96, 1)).dump(), "100.0");
  EXPECT_EQ(nlohmann::json(CLI::decimal(1.005, 2)).dump(), "1.0");
}

// Keys come out sorted, with two-space indentation, slashes left unescaped and a final line break.
TEST(Emit, SortedPrettyUnescapedSlashes) {
  auto run = capture([] {
    CLI::emit({{"zeta", 1}, {"alpha", "/usr/bin"}, {"list", {1, nullptr}}});
    return 0;
  });
  EXPECT_EQ(run.out,
            "{\n"
            "  \"alpha\": \"/usr/bin\",\n"
            "  \"list\": [\n"
            "    1,\n"
            "    null\n"
            "  ],\n"
            "  \"zeta\": 1\n"
            "}\n");
  EXPECT_EQ(run.err, "");
}

// As every other face writes the name, the history included.
TEST(Emit, WritesBytesThatAreNotUtf8AsTheTablesDoInsteadOfFailing) {
  // Invalid bytes are written as the text \xHH, whose backslash JSON then doubles, rather than
  // making the dump fail.
  auto run = capture([] {
    CLI::emit({{"name", std::string("caf\xe9")}, {"list", {std::string("\xff")}}});
    return 0;
  });
  EXPECT_EQ(run.out, "{\n  \"list\": [\n    \"\\\\xff\"\n  ],\n  \"name\": \"caf\\\\xe9\"\n}\n");
  EXPECT_EQ(run.err, "");
}

// A list written element by element reads as emit writes the whole document, wherever its key
// sorts among the others and whatever its elements hold.
TEST(EmitWithList, WritesWhatEmitWritesForTheWholeDocument) {
  // The element mixes an invalid byte, the C1 character U+0085, nested arrays and an empty object,
  // so any difference between element-by-element writing and whole-document writing shows up.
  const nlohmann::json item = {{"name", std::string("caf\xe9")},
                               {"origin", "/home/u/a\u0085b"},
                               {"size", 12},
                               {"tags", {1, nullptr, {{"deep", nlohmann::json::array()}}}},
                               {"empty", nlohmann::json::object()}};
  struct Case {
    const char* what;
    nlohmann::json head;
    std::string key;
    std::vector<nlohmann::json> elements;
  };
  const std::vector<Case> cases = {
      {"an empty list", {{"total", 0}, {"count", 0}}, "items", {}},
      {"one element", {{"total", 1}, {"count", 1}}, "items", {item}},
      {"several, the key sorting first", {{"zeta", "z"}}, "alpha", {item, 3, "x", item}},
      {"the key sorting last", {{"alpha", {1, 2}}, {"beta", {{"c", 1}}}}, "zz", {item, item}},
      {"nothing else", nlohmann::json::object(), "items", {item}},
  };
  for (const auto& [what, head, key, elements] : cases) {
    nlohmann::json whole = head;
    whole[key] = nlohmann::json::array();
    for (const auto& element : elements) whole[key].push_back(element);
    const auto expected = capture([&] {
      CLI::emit(whole);
      return 0;
    });
    const auto streamed = capture([&] {
      // `emitWithList` takes the rest of the document, the list's key, the element count and a
      // callback that gives the element at each index from 0 to count - 1.
      CLI::emitWithList(head, key, elements.size(), [&](std::size_t index) { return elements[index]; });
      return 0;
    });
    EXPECT_EQ(streamed.out, expected.out) << what;
    EXPECT_EQ(streamed.err, "") << what;
  }
}

// Many elements go out in several writes; the text is the same as one document's.
TEST(EmitWithList, ALongListReadsTheSameAcrossItsWrites) {
  std::vector<nlohmann::json> elements;
  for (int i = 0; i < 5000; ++i) elements.push_back({{"path", "/t/" + std::to_string(i) + "\u00e9"}, {"n", i}});
  nlohmann::json whole = {{"count", elements.size()}, {"items", elements}};
  const auto expected = capture([&] {
    CLI::emit(whole);
    return 0;
  });
  const auto streamed = capture([&] {
    CLI::emitWithList({{"count", elements.size()}}, "items", elements.size(), [&](std::size_t index) { return elements[index]; });
    return 0;
  });
  EXPECT_EQ(streamed.out, expected.out);
}

TEST(Emit, DatesAreIsoTextInUtc) {
  TimePoint date = Clock::from_time_t(1740821400);  // 2025-03-01 09:30:00 UTC
  EXPECT_EQ(CLI::iso(date), "2025-03-01T09:30:00Z");
}

TEST(NeedConfirmation, HintOnStandardErrorAndStatusOne) {
  // Default arguments have no --json flag, so the hint goes to standard error; status 1 means
  // nothing was done.
  auto run = capture([] { return CLI::needConfirmation(CLI::Args(), "run them"); });
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "\nNothing was deleted. Re-run with --yes to run them, or --dry-run to preview.\n");

  // With --json set, nothing is written at all, but the status is still 1.
  auto json = capture([] { return CLI::needConfirmation(CLI::Args({"--json"}, {"json"}, {}, 0), "run them"); });
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.out, "");
  EXPECT_EQ(json.err, "") << "with --json the plan is the whole answer";
}

TEST(Spinner, LineIsFrameLabelAndStatus) {
  // An empty status leaves no trailing space after the label.
  EXPECT_EQ(CLI::spinnerLine(0, "Loading ai…", ""), "⠋ Loading ai…");
  EXPECT_EQ(CLI::spinnerLine(13, "Scanning", "1,024 items"), "⠸ Scanning 1,024 items");
}

// "⠋ Scanning " is 11 characters, so 88 x's bring the line to 99, and the ellipsis makes it 100.
TEST(Spinner, LongLinesAreCutTo99CharactersAndAnEllipsis) {
  std::string status(200, 'x');
  std::string line = CLI::spinnerLine(0, "Scanning", status);
  EXPECT_EQ(CLI::displayWidth(line), 100u);
  EXPECT_EQ(line, "⠋ Scanning " + std::string(88, 'x') + "…");
  // Exactly 100 characters stay whole.
  std::string fits = CLI::spinnerLine(0, std::string(98, 'y'), "");
  EXPECT_EQ(fits, "⠋ " + std::string(98, 'y'));
}

TEST(Spinner, StatusFromDiskIsEscaped) {
  EXPECT_EQ(CLI::spinnerLine(0, "Scanning", "/tmp/\x1b[2Jname"), "⠋ Scanning /tmp/\\x1b[2Jname");
}

// Captured output is not a terminal, so the work runs once, the status callback is never called
// and nothing is written.
TEST(Busy, WithoutATerminalRunsTheWorkAndWritesNothing) {
  int runs = 0;
  bool statusCalled = false;
  auto run = capture([&] {
    CLI::busy("Loading x…", false, [&] { statusCalled = true; return std::string("s"); }, [&] { ++runs; });
    return 0;
  });
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(statusCalled);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
}

// A null status callback is accepted, and an exception thrown by the work reaches the caller.
TEST(Busy, PassesTheWorkErrorOn) {
  EXPECT_THROW(CLI::busy("x", false, nullptr, [] { throw std::runtime_error("boom"); }),
               std::runtime_error);
}

}  // namespace

namespace {

// Standard error on a pseudo-terminal for the object's life; `output()` reads what was drawn.
class TerminalStderr {
 public:
  // Opens a pseudo-terminal pair, keeps the master end, and points descriptor 2 at the other end.
  // Flushing first sends earlier buffered stderr text to the old target, and the saved copy lets
  // `restore` put that target back.
  TerminalStderr() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    int terminal = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(terminal, 2);
    ::close(terminal);
  }
  ~TerminalStderr() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  // Restores stderr first, so nothing more reaches the terminal, then reads the master end without
  // blocking until no data is left.
  std::string output() {
    restore();
    std::string text;
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(master_);
    return text;
  }

 private:
  // -1 marks "none", so `restore` does nothing when called again from the destructor after
  // `output`.
  int master_ = -1, saved_ = -1;
};

// The 250 ms of work leaves time for at least two frames. Each frame starts with CR and ESC[K,
// which return to the line start and erase to its end; the final ESC[K leaves the line empty
// before `busy` returns.
TEST(Busy, OnATerminalDrawsFramesAndClearsTheLineBeforeReturning) {
  TerminalStderr terminal;
  std::atomic<int> statusCalls = 0;
  CLI::busy("Working", false, [&] { ++statusCalls; return std::string("step"); },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); });
  std::string drawn = terminal.output();
  EXPECT_EQ(drawn.rfind("\r\x1b[K⠋ Working step", 0), 0u) << drawn;
  EXPECT_NE(drawn.find("\r\x1b[K⠙ Working step"), std::string::npos) << drawn;
  ASSERT_GE(drawn.size(), 4u);
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1b[K");
  EXPECT_GE(statusCalls.load(), 2);
}

// With quiet set, nothing is drawn even on a terminal, and the work still runs once.
TEST(Busy, QuietNeverDrawsEvenOnATerminal) {
  TerminalStderr terminal;
  int runs = 0;
  CLI::busy("Working", true, nullptr, [&] { ++runs; });
  EXPECT_EQ(terminal.output(), "");
  EXPECT_EQ(runs, 1);
}

}  // namespace
