#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/Safety.h"
#include "fixtures/Fixtures.h"
#include "fixtures/PastedBash.h"
#include "platform/FileDates.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/JsonRead.h"
#include "platform/Locks.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "providers/developer/ProviderKit.h"

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

TEST(ByteFormatter, DecimalUnitsAlwaysWithDigits) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {1499, "1 KB"},
      {1500, "2 KB"},
      {999'499, "999 KB"},
      {999'999, "1 MB"},  // rounds up into the next unit
      {1'000'000, "1 MB"},
      {12'345'678, "12.3 MB"},
      {999'960'000, "1 GB"},
      {1'200'000'000, "1.2 GB"},
      {1'234'567'890, "1.23 GB"},
      {128'400'000'000, "128.4 GB"},
      {994'662'584'320, "994.66 GB"},
      {2'500'000'000'000, "2.5 TB"},
      {-1500, "-2 KB"},
  };
  for (auto [bytes, text] : cases) EXPECT_EQ(byteFormatter(bytes), text) << bytes;
}

TEST(RoundHalfAway, AgreesWithTheMathsLibrary) {
  const double cases[] = {0,    0.49999999999999994, 0.5,    1.5,     2.5,     -0.5, -1.5, -2.4999,
                          99.5, 1e15 + 0.5,          1e300,  -1e300,  4503599627370495.5, 123456.499999};
  for (double value : cases) EXPECT_EQ(platform::roundHalfAway(value), std::round(value)) << value;
  EXPECT_TRUE(std::isnan(platform::roundHalfAway(std::nan(""))));
  EXPECT_EQ(platform::roundHalfAway(INFINITY), INFINITY);
}

// The largest unit that fits, counted to the nearest whole one; a count that rounds up to the next
// unit reads as that unit.
TEST(RelativeTime, FullUnitsRoundedAlwaysInThePast) {
  const std::pair<double, const char*> cases[] = {
      {-3600, "1 second ago"},  // a future date is clamped
      {0, "1 second ago"},
      {0.4, "1 second ago"},
      {1.6, "2 seconds ago"},
      {59.4, "59 seconds ago"},
      {59.9, "1 minute ago"},
      {60, "1 minute ago"},
      {89, "1 minute ago"},
      {90, "2 minutes ago"},
      {3569, "59 minutes ago"},
      {3599, "1 hour ago"},
      {7200, "2 hours ago"},
      {23.6 * 3600, "1 day ago"},
      {2 * 86400, "2 days ago"},
      {6.6 * 86400, "1 week ago"},
      {13 * 86400, "2 weeks ago"},
      {29 * 86400, "4 weeks ago"},
      {45 * 86400, "1 month ago"},
      {46 * 86400, "2 months ago"},
      {90 * 86400, "3 months ago"},
      {355 * 86400, "1 year ago"},
      {800 * 86400, "2 years ago"},
  };
  for (auto [seconds, text] : cases) EXPECT_EQ(platform::relativeTime(seconds), text) << seconds;
}

TEST(IsoDate, RoundTripsWholeSeconds) {
  for (const char* text : {"1970-01-01T00:00:00Z", "2024-02-29T23:59:59Z", "2025-03-01T09:30:00Z"}) {
    TimePoint date;
    ASSERT_TRUE(platform::parseIsoDate(text, date)) << text;
    EXPECT_EQ(platform::isoDate(date), text);
  }
  TimePoint parsed;
  ASSERT_TRUE(platform::parseIsoDate("2025-03-01T09:30:00Z", parsed));
  EXPECT_EQ(Clock::to_time_t(parsed), 1740821400);
}

TEST(IsoDate, RejectsAnythingButTheStrictForm) {
  for (const char* text : {"", "2025-03-01", "2025-03-01T09:30:00", "2025-03-01 09:30:00Z",
                           "2025-03-01T09:30:00.000Z", "2025-03-01T09:30:00+00:00", "2025-13-01T09:30:00Z",
                           "2025-02-29T09:30:00Z", "2025-03-00T09:30:00Z", "2025-03-01T24:00:00Z",
                           "2025-03-01T09:60:00Z", "2025-03-01T09:30:60Z", "2025-3-01T09:30:00Z",
                           "+025-03-01T09:30:00Z", "2025-03-01t09:30:00z",
                           // beyond what the clock holds: read as a date it would wrap around
                           "9999-12-31T23:59:59Z"}) {
    TimePoint date{};
    EXPECT_FALSE(platform::parseIsoDate(text, date)) << text;
  }
}

TEST(NewUUID, RandomUpperCaseVersionFour) {
  std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string uuid = platform::newUUID();
    EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(StandardizePath, TidiesWithoutLeavingTheFolder) {
  FixtureHome home;
  makeDirs(home / "real/sub");
  fs::create_directory_symlink(home / "real/sub", home / "link");
  const std::pair<std::string, std::string> cases[] = {
      {"~/a//b/./c/", home / "a/b/c"},
      {"~", home.path()},
      {home / "real/sub/../x", home / "real/x"},
      // Behind a link ".." means the link target's parent, so it is left for the guard to refuse.
      {home / "link/../x", home / "link/../x"},
      {home / "missing/../x", home / "missing/../x"},
      {"/..", "/"},
      {"relative/../x", "relative/../x"},
  };
  for (const auto& [path, standard] : cases) EXPECT_EQ(platform::standardizePath(path), standard) << path;
}

// A word made for the user to paste reads back byte for byte in an interactive bash with history
// expansion on, among files a glob or a brace would reach; one holding a byte that doesn't show
// is written with escapes only, so nothing in the line runs or hides that the user can't see.
// A path below the home shows from "~"; a sibling of the home that starts with its name does not.
// The home folder itself stays in full in the tilde form and is "~" as a path on its own.
TEST(TildeForm, ReplacesTheHomePrefixBelowTheHomeFolderOnly) {
  const struct {
    std::string path, home, tilde, display;
  } cases[] = {
      {"/home/ann/code/app", "/home/ann", "~/code/app", "~/code/app"},
      {"/srv/code/app", "/home/ann", "/srv/code/app", "/srv/code/app"},
      {"/home/ann2/app", "/home/ann", "/home/ann2/app", "/home/ann2/app"},
      {"/home/ann", "/home/ann", "/home/ann", "~"},
      {"/srv/app", "/", "/srv/app", "/srv/app"},
      {"/srv/app", "", "/srv/app", "/srv/app"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::tildeForm(c.path, c.home), c.tilde) << c.path;
    EXPECT_EQ(platform::displayPath(c.path, c.home), c.display) << c.path;
  }
}

TEST(LowerExtension, TheTextAfterTheLastDotUnlessItLeadsTheName) {
  const std::pair<std::string, std::string> cases[] = {
      {"Tool.APP", "app"}, {"archive.tar.GZ", "gz"}, {"Makefile", ""}, {".bashrc", ""}, {".iso", ""},
      {"notes.", ""},      {".config.json", "json"}, {"", ""},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(platform::lowerExtension(name), extension) << name;
}

TEST(ShellWord, ReadsBackExactlyInAnInteractiveShell) {
  TempDir folder;
  for (const char* name : {"data1", "data2", "Documents", "x", "-x"}) writeFile(folder / name, "");
  struct Case {
    std::string word, written;  // `written` empty: only the reading back is checked
  };
  const std::vector<Case> cases = {
      {"Documents", "Documents"},
      {"ann:", "ann:"},
      {"a/b.c_d-e+f,g:h@i%j", "a/b.c_d-e+f,g:h@i%j"},
      {"-rf", "-rf"},
      {"--prune=now", "--prune=now"},
      {"gc.auto=0", "gc.auto=0"},
      {"HEAD^", "HEAD^"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"", "''"},
      {"^x^y", "'^x^y'"},
      {"_a1=~/x", "'_a1=~/x'"},
      {"--x=~", "'--x=~'"},
      {"a#b", "'a#b'"},
      {"a\xc2\xa0" "b", "'a\xc2\xa0" "b'"},      // a no-break space
      {"a\xe3\x80\x80" "b", "'a\xe3\x80\x80" "b'"},  // an ideographic space
      {"x!!", "'x!!'"},
      {"!-1", "'!-1'"},
      {"{Documents,x}", "'{Documents,x}'"},
      {"data[12]", "'data[12]'"},
      {"data?", "'data?'"},
      {"*", "'*'"},
      {"~", "'~'"},
      {"~root", "'~root'"},
      {"a=b", "'a=b'"},
      {"#x", "'#x'"},
      {"ann's", "'ann'\\''s'"},
      {"'!!'", "''\\''!!'\\'''"},
      {"$HOME `id` $(id) \\", "'$HOME `id` $(id) \\'"},
      {"caf\xc3\xa9 \xe6\x96\x87", "'caf\xc3\xa9 \xe6\x96\x87'"},
      {"x\rtouch", "$'x\\x0dtouch'"},
      {"x\ntouch y", "$'x\\x0atouch y'"},
      {"tab\there", "$'tab\\x09here'"},
      {"\x1b]0;title\x07", "$'\\x1b]0;title\\x07'"},
      {"it's\x01!x", "$'it\\x27s\\x01\\x21x'"},
      {"\\\x7f", "$'\\x5c\\x7f'"},
      {"\xff\xfe", "$'\\xff\\xfe'"},
      {"\xc3", "$'\\xc3'"},                    // cut short
      {"\xc0\xaf", "$'\\xc0\\xaf'"},           // an overlong "/"
      {"\xed\xa0\x80", "$'\\xed\\xa0\\x80'"},  // a surrogate
      {"\xc2\x9b" "31m", "$'\\xc2\\x9b31m'"},  // a C1 control
      {"\xe2\x80\xaetxt.exe", "$'\\xe2\\x80\\xaetxt.exe'"},  // a right-to-left override
      {"a\xe2\x80\x8b" "b", "$'a\\xe2\\x80\\x8bb'"},          // a zero-width space
      {"caf\xc3\xa9\x01", "$'caf\xc3\xa9\\x01'"},
  };
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < cases.size(); ++i)
    lines.push_back("printf %s " + shellWord(cases[i].word) + " >read-" + std::to_string(i));
  pasteIntoBash(lines, folder.path());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string written = shellWord(c.word), read = folder / ("read-" + std::to_string(i));
    EXPECT_EQ(written, c.written) << i;
    EXPECT_TRUE(exists(read) && readFile(read) == c.word) << i << ": " << written;
  }
}

// HOME and the XDG folders are read in their plain form, so a value ending in "/" or holding "//"
// names the same folder, the guard accepts what lies below it and displays abbreviate it.
TEST(EnvironmentPaths, HomeAndXdgFoldersAreNormalised) {
  FixtureHome home;
  const std::string plain = home.path();
  const std::size_t slash = plain.rfind('/');
  const std::string doubled = plain.substr(0, slash) + "//" + plain.substr(slash + 1);
  for (const std::string& value : {plain + "/", plain + "//", "/" + plain, plain + "/./", doubled}) {
    SCOPED_TRACE(value);
    ScopedEnv setHome("HOME", value);
    ScopedEnv setData("XDG_DATA_HOME", value + "/data/");
    ScopedEnv setCache("XDG_CACHE_HOME", std::optional<std::string>());
    EXPECT_EQ(platform::homeDir(), plain);
    EXPECT_EQ(platform::dataHome(), plain + "/data");
    EXPECT_EQ(platform::cacheHome(), plain + "/.cache");
    EXPECT_TRUE(OrvSafety::canRemove(plain + "/code/app/node_modules"));
    EXPECT_EQ(platform::tildeForm(plain + "/code/app", platform::homeDir()), "~/code/app");
  }
  ScopedEnv relative("HOME", "relative/home");
  EXPECT_EQ(platform::homeDir().front(), '/') << "a relative HOME falls back to the password database";
  EXPECT_EQ(platform::environmentPath("/"), "/");
  EXPECT_EQ(platform::environmentPath(""), std::nullopt);
}

// A file's last use is the later of its access and modification; a folder's access only says a
// scan listed it, so it counts its modification alone; a date ahead of the clock reads as now.
TEST(LastUsed, FilesByLaterDateFoldersByModification) {
  TempDir dir;
  auto stamp = [](const std::string& path, long long accessedAgo, long long modifiedAgo) {
    const auto now = static_cast<long long>(std::time(nullptr));
    const timespec times[2] = {{now - accessedAgo, 0}, {now - modifiedAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  };
  struct Case {
    std::string name;
    bool folder;
    long long accessedAgo, modifiedAgo, usedAgo;
  } cases[] = {
      {"read-lately.txt", false, 100, 9000, 100},
      {"written-lately.txt", false, 9000, 100, 100},
      {"listed-folder", true, 100, 9000, 9000},
      {"future.txt", false, -9000, -9000, 0},
  };
  for (const auto& c : cases) {
    std::string path = dir / c.name;
    if (c.folder) makeDirs(path);
    else writeFile(path, "x");
    stamp(path, c.accessedAgo, c.modifiedAgo);
    const auto before = static_cast<long long>(std::time(nullptr));
    auto used = platform::lastUsed(path);
    ASSERT_TRUE(used) << c.name;
    long long usedAgo = before - std::chrono::duration_cast<std::chrono::seconds>(used->time_since_epoch()).count();
    EXPECT_NEAR(usedAgo, c.usedAgo, 2) << c.name;
  }
  EXPECT_FALSE(platform::lastUsed(dir / "missing"));
}

TEST(Files, WriteAtomicallyReplacesWholeAndLeavesNoTemporary) {
  TempDir dir;
  std::string path = dir / "history.json";
  ASSERT_TRUE(platform::writeFileAtomically(path, "first"));
  ::chmod(path.c_str(), 0600);
  ASSERT_TRUE(platform::writeFileAtomically(path, "second"));
  EXPECT_EQ(platform::readFile(path), "second");
  struct stat st;
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // a replaced file keeps its permissions
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  EXPECT_FALSE(platform::writeFileAtomically(dir / "missing/file", "x"));
  EXPECT_FALSE(platform::readFile(dir / "missing/file").has_value());
}

// A whole-file read that must come to what the words say. Words: the path, the limit, the failure
// expected (its number, or "none"), the contents expected.
const Role wholeFileRead{"whole-file-read", [](const Words& words) {
  auto read = platform::readWholeFile(words.at(0), std::stoull(words.at(1)));
  const std::optional<int> failure = read.failure ? std::optional(static_cast<int>(*read.failure)) : std::nullopt;
  const std::string expectedFailure = failure ? std::to_string(*failure) : "none";
  bool matches = expectedFailure == words.at(2) && read.contents.has_value() == !failure &&
                 read.contents.value_or("") == words.at(3);
  return matches ? 0 : 1;
}};

// Whatever stands in a file's place, a whole-file read returns promptly with the contents or the
// reason. Each read runs in a bounded child, so a reader that blocks or reads without end fails
// here instead of hanging the suite.
TEST(Files, WholeFileReadsAreRegularFilesOnlyAndCapped) {
  TempDir dir;
  using Failure = platform::ReadFailure;
  struct Case {
    std::string name;
    std::function<void(const std::string&)> make;
    std::size_t limit;
    std::optional<Failure> failure;
    std::string contents;
  } cases[] = {
      {"regular", [](const std::string& p) { writeFile(p, "abc"); }, platform::defaultReadLimit, {}, "abc"},
      {"empty", [](const std::string& p) { writeFile(p, ""); }, platform::defaultReadLimit, {}, ""},
      {"at the limit", [](const std::string& p) { writeFile(p, "12345"); }, 5, {}, "12345"},
      {"past the limit", [](const std::string& p) { writeFile(p, "123456"); }, 5, Failure::tooLarge, ""},
      {"sparse and huge", [](const std::string& p) { writeFile(p, ""); fs::resize_file(p, 1LL << 34); },
       platform::defaultReadLimit, Failure::tooLarge, ""},
      {"link to a regular file", [&](const std::string& p) { writeFile(dir / "target", "t"); fs::create_symlink(dir / "target", p); },
       platform::defaultReadLimit, {}, "t"},
      {"missing", [](const std::string&) {}, platform::defaultReadLimit, Failure::missing, ""},
      {"dangling link", [&](const std::string& p) { fs::create_symlink(dir / "nowhere", p); },
       platform::defaultReadLimit, Failure::missing, ""},
      {"folder", [](const std::string& p) { fs::create_directory(p); }, platform::defaultReadLimit,
       Failure::notRegularFile, ""},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, platform::defaultReadLimit,
       Failure::notRegularFile, ""},
      {"link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
       platform::defaultReadLimit, Failure::notRegularFile, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / ("case-" + std::to_string(&c - cases));
    c.make(path);
    const std::string failure = c.failure ? std::to_string(static_cast<int>(*c.failure)) : "none";
    auto run = testing::runBounded(wholeFileRead, {path, std::to_string(c.limit), failure, c.contents});
    EXPECT_TRUE(run.finished) << "the read hung or grew without end";
    EXPECT_EQ(run.code, 0);
  }
  // Files of the kernel report no size and are read to their end all the same.
  auto status = platform::readFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Pid:"), std::string::npos);
}

// Both attempts at a lock, the one that gives up at once and the one that waits, must come to what
// the words say. Words: the lock's stem, the refusal expected (its kind's number, or "none"), the
// file and the reason it names.
const Role lockAttempts{"lock-attempts", [](const Words& words) {
  const std::string& stem = words.at(0);
  const std::optional<int> refusal =
      words.at(1) == "none" ? std::nullopt : std::optional(std::stoi(words.at(1)));
  for (bool wait : {false, true}) {
    auto attempt = wait ? platform::FileLock::take(stem) : platform::FileLock::tryTake(stem);
    if (attempt.lock.operator bool() != !refusal || attempt.refusal.has_value() != refusal.has_value()) return 1;
    if (refusal && (static_cast<int>(attempt.refusal->kind) != *refusal || attempt.refusal->file != words.at(2) ||
                    attempt.refusal->reason != words.at(3)))
      return 2;
  }
  return 0;
}};

// A lock is taken only on a regular file of the user's own; anything else in its place refuses
// the lock, saying what is wrong, and is left as it is: no file is created through a link, and
// a FIFO never holds the caller. A lock held elsewhere refuses differently from one that can't
// be used. Each attempt runs in a bounded child, so an open that blocks fails here.
TEST(Files, LocksAreTakenOnlyOnARegularFileOfTheUsersOwn) {
  using Kind = platform::LockRefusal::Kind;
  TempDir dir;
  const std::string stem = dir / "cleanup", file = stem + ".lock";
  struct Case {
    std::string name;
    std::function<void()> make;
    std::optional<Kind> refusal;
    std::string reason;
  } cases[] = {
      {"none yet", [] {}, {}, ""},
      {"an earlier lock file", [&] { writeFile(file, ""); }, {}, ""},
      {"folder", [&] { fs::create_directories(file); }, Kind::unusable, "it's a folder, not a file"},
      {"dangling link", [&] { fs::create_symlink(dir / "elsewhere", file); }, Kind::unusable,
       "it's a symbolic link, not a file"},
      {"link to a file", [&] { writeFile(dir / "target", ""); fs::create_symlink(dir / "target", file); },
       Kind::unusable, "it's a symbolic link, not a file"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, Kind::unusable, "it isn't a regular file"},
      {"another user's file", [&] { writeFile(file, ""); ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); },
       Kind::unusable, "it belongs to another user"},
      {"its folder is a file", [&] { fs::remove_all(dir.path()); writeFile(dir.path(), ""); }, Kind::unusable,
       "its folder can't be created: File exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    c.make();
    const std::string refusal = c.refusal ? std::to_string(static_cast<int>(*c.refusal)) : "none";
    auto run = testing::runBounded(lockAttempts, {stem, refusal, file, c.reason}, 10);
    EXPECT_TRUE(run.finished) << "the lock attempt hung";
    EXPECT_EQ(run.code, 0);
    EXPECT_FALSE(fs::exists(dir / "elsewhere")) << "created through the link";
  }
  fs::remove_all(dir.path());
  fs::create_directories(dir.path());

  // A new lock file is the user's alone; one held elsewhere refuses as held, not as unusable.
  auto first = platform::FileLock::tryTake(stem);
  ASSERT_TRUE(first);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto second = platform::FileLock::tryTake(stem);
  EXPECT_FALSE(second);
  ASSERT_TRUE(second.refusal);
  EXPECT_EQ(second.refusal->kind, Kind::held);
  first = {};
  EXPECT_TRUE(platform::FileLock::tryTake(stem));
}

// Saves a setting and reads it back.
const Role settingSaved{"setting-saved", [](const Words&) {
  platform::Settings inChild;
  inChild.set("onboarded", true);
  return inChild.boolValue("onboarded") ? 0 : 1;
}};

// A FIFO or device in the settings file's place is set aside like a damaged file; the settings
// still save, and a reader never blocks on it.
TEST(Settings, SomethingOtherThanAFileInItsPlaceIsSetAside) {
  for (const std::string kind : {"fifo", "zero"}) {
    SCOPED_TRACE(kind);
    FixtureHome home;
    platform::Settings settings;
    std::string path = settings.path();
    if (kind == "fifo") ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else fs::create_symlink("/dev/zero", path);
    auto run = testing::runBounded(settingSaved);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  }
}

TEST(Settings, ValuesOverRegisteredDefaults) {
  FixtureHome home;
  platform::Settings writer, reader;
  reader.registerDefaults({{"lowSpaceGB", 20}, {"menuBarEnabled", true}});

  EXPECT_EQ(reader.intValue("lowSpaceGB"), 20);
  writer.set("lowSpaceGB", 35);
  writer.set("menuBarEnabled", false);
  writer.set("projectRoots", {"/a", "/b"});
  EXPECT_EQ(reader.intValue("lowSpaceGB"), 35);  // read afresh from the file
  EXPECT_FALSE(reader.boolValue("menuBarEnabled"));
  EXPECT_EQ(reader.value("projectRoots"), nlohmann::json({"/a", "/b"}));

  reader.registerDefaults({{"menuBarEnabled", true}});  // registering again overrides nothing set
  EXPECT_FALSE(reader.boolValue("menuBarEnabled"));
  writer.remove("menuBarEnabled");
  EXPECT_TRUE(reader.boolValue("menuBarEnabled"));
  EXPECT_FALSE(writer.value("menuBarEnabled").has_value());  // defaults live in memory only
  EXPECT_NE(readFile(home / ".config/Orvane/settings.json").find("lowSpaceGB"), std::string::npos);
}

TEST(Settings, TypedReadsOfOddValues) {
  FixtureHome home;
  platform::Settings settings;
  settings.set("text", "YES");
  settings.set("number", 7.9);
  settings.set("flag", true);
  EXPECT_FALSE(settings.boolValue("text"));
  EXPECT_EQ(settings.intValue("text"), 0);
  EXPECT_EQ(settings.intValue("number"), 7);
  EXPECT_TRUE(settings.boolValue("number"));
  EXPECT_EQ(settings.intValue("flag"), 1);
  EXPECT_FALSE(settings.boolValue("unset"));
}

TEST(Settings, PathFollowsTheEnvironment) {
  platform::Settings settings;
  std::string first, second;
  {
    FixtureHome home;
    settings.set("onboarded", true);
    first = settings.path();
    EXPECT_EQ(first, home / ".config/Orvane/settings.json");
  }
  FixtureHome other;
  second = settings.path();
  EXPECT_NE(first, second);
  EXPECT_FALSE(settings.value("onboarded").has_value());
}

TEST(Settings, UnparsableFileIsKeptAsideNotLost) {
  FixtureHome home;
  platform::Settings settings;
  writeFile(settings.path(), "{ not json");
  EXPECT_FALSE(settings.value("anything").has_value());
  settings.set("onboarded", true);
  EXPECT_TRUE(settings.boolValue("onboarded"));
  int kept = 0;
  for (auto& entry : fs::directory_iterator(home / ".config/Orvane"))
    if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
      ++kept;
      EXPECT_EQ(readFile(entry.path()), "{ not json");
    }
  EXPECT_EQ(kept, 1);
}

// Writes keys "w<writer>-<i>" = i. Words: the writer, the number of keys.
const Role settingsWriter{"settings-writer", [](const Words& words) {
  platform::Settings settings;
  for (int i = 0; i < std::stoi(words.at(1)); ++i) settings.set("w" + words.at(0) + "-" + std::to_string(i), i);
  return 0;
}};

// Two processes writing different keys at the same time: each write re-reads under the lock, so
// every key survives.
TEST(Settings, ConcurrentWritersFromTwoProcessesLoseNothing) {
  FixtureHome home;
  const int perWriter = 60;
  std::vector<pid_t> children;
  for (int writer = 0; writer < 2; ++writer)
    children.push_back(startCopy(settingsWriter, {std::to_string(writer), std::to_string(perWriter)}));
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  platform::Settings settings;
  for (int writer = 0; writer < 2; ++writer)
    for (int i = 0; i < perWriter; ++i)
      EXPECT_EQ(settings.intValue("w" + std::to_string(writer) + "-" + std::to_string(i)), i);
}

// Writes a large value again and again, until killed.
const Role endlessSettingsWriter{"endless-settings-writer", [](const Words&) {
  const std::string big(1 << 20, 'x');
  platform::Settings writer;
  for (int i = 0;; ++i) writer.set("big", big + std::to_string(i));
  return 0;
}};

// A settings writer killed mid-write leaves its temporary beside the file; the next write clears
// it, and the file stays whole throughout.
TEST(Settings, TemporariesOfKilledWritersGoAtTheNextWrite) {
  FixtureHome home;
  platform::Settings settings;
  settings.set("lowSpaceGB", 35);
  const std::string big(1 << 20, 'x');
  auto temporaries = [&] {
    std::set<std::string> found;
    for (auto& entry : fs::directory_iterator(home / ".config/Orvane"))
      if (entry.path().filename().string().starts_with(".settings.json.tmp-")) found.insert(entry.path().filename());
    return found;
  };
  // Each writer is killed the moment a temporary of its own shows, so it dies in the middle of a
  // write.
  std::set<std::string> seen;
  for (int kill = 0; kill < 5; ++kill) {
    const pid_t child = startCopy(endlessSettingsWriter);
    auto fresh = [&] {
      for (const auto& name : temporaries())
        if (seen.insert(name).second) return true;
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fresh() && std::chrono::steady_clock::now() < deadline) ::usleep(100);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  const std::size_t left = temporaries().size();
  ASSERT_GT(left, 0u) << "no writer was killed mid-write";

  settings.set("onboarded", true);
  EXPECT_EQ(temporaries(), std::set<std::string>{});
  EXPECT_EQ(settings.intValue("lowSpaceGB"), 35);
  EXPECT_TRUE(settings.boolValue("onboarded"));
  if (auto stored = settings.value("big")) {
    EXPECT_TRUE(stored->is_string() && stored->get<std::string>().starts_with(big));
  }
}

// The next write clears only what a writer that died left: a live writer's temporary (held) stays
// and its rename still lands, and nothing that merely looks like a temporary is touched.
TEST(Files, TheNextWriteClearsOnlyDeadWritersTemporaries) {
  TempDir dir;
  const std::string path = dir / "settings.json";
  writeFile(path, "old");
  const std::vector<std::string> dead = {".settings.json.tmp-a1B2c3", ".settings.json.tmp-123456-7"};
  for (const auto& name : dead) writeFile(dir / name, "partial");
  std::vector<std::string> kept = {".settings.json.tmp-abc", ".settings.json.tmp-a1B2c3.bak", "settings.json.tmp-a1B2c4",
                                   ".history.json.tmp-a1B2c3", ".settings.json.tmp-a1B2c!", ".settings.json.tmp--7",
                                   ".settings.json.tmp-OTHER1"};
  for (const auto& name : kept) writeFile(dir / name, "not a dead writer's");
  ASSERT_EQ(::chown((dir / ".settings.json.tmp-OTHER1").c_str(), 65534, 65534), 0);  // another user's
  writeFile(dir / "target", "t");
  fs::create_symlink(dir / "target", dir / ".settings.json.tmp-LINK01");
  fs::create_directory(dir / ".settings.json.tmp-FOLDER");
  ASSERT_EQ(::mkfifo((dir / ".settings.json.tmp-FIFO01").c_str(), 0600), 0);
  kept.insert(kept.end(), {".settings.json.tmp-LINK01", ".settings.json.tmp-FOLDER", ".settings.json.tmp-FIFO01", "target"});

  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::string live;
  const int writing = platform::openTemporary(folder, "settings.json", live);
  ASSERT_GE(writing, 0);
  EXPECT_TRUE(live.starts_with(".settings.json.tmp-")) << live;
  ASSERT_TRUE(platform::writeAll(writing, "the live writer's"));

  ASSERT_TRUE(platform::writeFileAtomically(path, "new"));
  EXPECT_EQ(platform::readFile(path), "new");
  for (const auto& name : dead) EXPECT_FALSE(exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(exists(dir / name)) << name;
  EXPECT_EQ(readFile(dir / "target"), "t");
  EXPECT_TRUE(exists(dir / live)) << "a live writer's temporary was removed";

  ASSERT_EQ(::renameat(folder, live.c_str(), folder, "settings.json"), 0);
  ::close(writing);
  ::close(folder);
  EXPECT_EQ(platform::readFile(path), "the live writer's");
}

// Only brackets outside strings count towards the depth; the parser judges everything else.
TEST(JsonRead, NestingIsCountedOutsideStrings) {
  const struct {
    std::string text;
    int depth;
    bool within;
  } cases[] = {
      {R"({"a":[1,{"b":2}]})", 3, true},
      {R"({"a":[1,{"b":2}]})", 2, false},
      {R"({"a":"[[[[{{{{"})", 1, true},             // brackets in a string are text
      {R"({"a":"\"[[[[","b":"\\"})", 1, true},      // an escaped quote doesn't end the string; "\\" does
      {R"(["\\",[[["x"]]]])", 3, false},
      {"42", 0, true},
      {std::string(5, '[') + std::string(5, ']'), 5, true},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::nestsWithin(c.text, c.depth), c.within) << c.text;
  EXPECT_TRUE(platform::parseOwnJson(R"({"a":[1,{"b":2}]})").is_object());
  EXPECT_TRUE(platform::parseOwnJson("{ not json").is_discarded());
  EXPECT_TRUE(platform::parseOwnJson(std::string(17, '[') + std::string(17, ']')).is_discarded());
}

// Reads a damaged file as empty, then saves the scan cache and reads it back.
const Role damagedSettingsSetAside{"damaged-settings-set-aside", [](const Words&) {
  platform::Settings inChild;
  if (inChild.value("deep") || inChild.value("lowSpaceGB")) return 1;
  inChild.set("scanCache", nlohmann::json{{"projects", {{"bytes", 1}, {"items", 1}, {"date", 0}}}});
  return inChild.value("scanCache") ? 0 : 2;
}};

// A settings file with a value nested far deeper than Orvane writes reads as damaged: it is set
// aside at the next write instead of being copied or written back, which recurses once per level
// and overflowed the stack (the scan cache's save, seconds after every launch). Run in a bounded
// child, so a crash fails the test rather than the suite.
TEST(Settings, AFileNestedDeeperThanOrvaneWritesIsSetAside) {
  FixtureHome home;
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::string text = R"({"lowSpaceGB":35,"deep":)" + deep + "}";
  platform::Settings settings;
  writeFile(settings.path(), text);
  auto run = testing::runBounded(damagedSettingsSetAside);
  EXPECT_TRUE(run.finished) << "crashed";
  EXPECT_EQ(run.code, 0);
  int kept = 0;
  for (auto& entry : fs::directory_iterator(home / ".config/Orvane"))
    if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
      ++kept;
      EXPECT_EQ(readFile(entry.path()), text);
    }
  EXPECT_EQ(kept, 1);
}

// Stored dates beyond what the nanosecond clock can hold a span of (the platform's "distant
// past" among them) read as long ago rather than overflowing; millions of years away is no date.
TEST(ReferenceDates, DatesTheClockCanNotSpanAreClamped) {
  const auto epoch = TimePoint{};
  const auto now = Clock::now();
  const struct {
    double stored;
    std::optional<TimePoint> date;
  } cases[] = {
      {0, Clock::from_time_t(978'307'200)},
      {-63'114'076'800, epoch},  // 1 January of the year 1
      {-8'500'000'000, epoch},   // about 1731
      {-978'307'201, epoch},     // one second before 1970
      {-978'307'200, epoch},
      {1e12, Clock::time_point::max() - Clock::time_point::max().time_since_epoch() % std::chrono::seconds(1)},
      {2e13, std::nullopt},
      {-2e13, std::nullopt},
  };
  for (const auto& c : cases) {
    auto date = platform::dateFromReferenceSeconds(c.stored);
    EXPECT_EQ(date, c.date) << c.stored;
    // A span to now is what the scheduler measures; it must keep its sign.
    if (date && *date <= epoch) {
      EXPECT_GT(std::chrono::duration<double>(now - *date).count(), 1.7e9) << c.stored;
    }
  }
}

std::map<std::string, std::string> readTrashInfo(const std::string& path) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(readFile(path));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "[Trash Info]");
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

TEST(Trash, MovesIntoHomeTrashWithRecord) {
  FixtureHome home;
  writeFile(home / "p/my report%.pdf", "x");
  std::string trash = home / ".local/share/Trash";
  EXPECT_EQ(platform::trashFolderFor(home / "p/my report%.pdf"), trash);

  auto moved = platform::trashItem(home / "p/my report%.pdf");
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(*moved, trash + "/files/my report%.pdf");
  EXPECT_FALSE(exists(home / "p/my report%.pdf"));
  EXPECT_EQ(readFile(*moved), "x");
  auto info = readTrashInfo(trash + "/info/my report%.pdf.trashinfo");
  EXPECT_EQ(info["Path"], home.path() + "/p/my%20report%25.pdf");
  EXPECT_TRUE(std::regex_match(info["DeletionDate"], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
}

TEST(Trash, PicksAFreeNameOnAClash) {
  FixtureHome home;
  std::string trash = home / ".local/share/Trash";
  for (int i = 0; i < 3; ++i) writeFile(home / ("p/" + std::to_string(i) + "/report.pdf"), std::to_string(i));
  writeFile(home / "p/folder/inside", "x");
  // A record left without its item still holds its name.
  writeFile(trash + "/info/folder.trashinfo", "[Trash Info]\n");

  EXPECT_EQ(platform::trashItem(home / "p/0/report.pdf"), trash + "/files/report.pdf");
  EXPECT_EQ(platform::trashItem(home / "p/1/report.pdf"), trash + "/files/report 2.pdf");
  EXPECT_EQ(platform::trashItem(home / "p/2/report.pdf"), trash + "/files/report 3.pdf");
  EXPECT_EQ(platform::trashItem(home / "p/folder"), trash + "/files/folder 2");
  EXPECT_EQ(readFile(trash + "/files/report 2.pdf"), "1");
  EXPECT_EQ(readTrashInfo(trash + "/info/report 3.pdf.trashinfo")["Path"], home / "p/2/report.pdf");
  EXPECT_EQ(readFile(trash + "/files/folder 2/inside"), "x");
}

TEST(Trash, DanglingLinkGoesAsItselfAndMissingFails) {
  FixtureHome home;
  makeDirs(home / "p");
  fs::create_symlink(home / "nowhere", home / "p/dangling");
  auto moved = platform::trashItem(home / "p/dangling");
  ASSERT_TRUE(moved.has_value());
  EXPECT_TRUE(fs::is_symlink(*moved));
  EXPECT_FALSE(platform::trashItem(home / "p/missing").has_value());
}

// A small tmpfs stands in for a second volume.
class MountedVolume {
 public:
  explicit MountedVolume(const std::string& path) : path_(path) {
    makeDirs(path);
    mounted_ = ::mount("none", path.c_str(), "tmpfs", 0, "size=4m") == 0;
    if (!mounted_) why_ = std::string("can't mount a tmpfs here: ") + std::strerror(errno);
  }
  ~MountedVolume() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

TEST(Trash, OtherVolumeUsesItsOwnTrashWithRelativePath) {
  FixtureHome home;
  TempDir dir;
  MountedVolume volume(dir / "vol");
  if (!volume.mounted()) GTEST_SKIP() << volume.why();
  writeFile(dir / "vol/sub/file", "x");
  std::string trash = dir / ("vol/.Trash-" + std::to_string(::getuid()));
  EXPECT_EQ(platform::trashFolderFor(dir / "vol/sub/file"), trash);

  EXPECT_EQ(platform::trashItem(dir / "vol/sub/file"), trash + "/files/file");
  EXPECT_EQ(readTrashInfo(trash + "/info/file.trashinfo")["Path"], "sub/file");
  struct stat st;
  ::stat(trash.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A volume whose administrator made a shared $topdir/.Trash: the user's folder inside it is used,
// as the other desktop tools use it, only when .Trash is a real sticky folder and the user's
// folder in it is free or a real folder of the user's own; otherwise $topdir/.Trash-$uid is.
TEST(Trash, SharedStickyTrashOfAVolumeIsUsedOnlyWhenItPassesItsChecks) {
  const std::string uid = std::to_string(::getuid());
  struct Case {
    const char* what;
    std::function<void(const std::string& top)> make;
    bool shared;
  };
  auto stickyTrash = [](const std::string& top) {
    makeDirs(top + "/.Trash");
    ::chmod((top + "/.Trash").c_str(), 01777);
  };
  const Case cases[] = {
      {"sticky .Trash, no folder of the user yet", stickyTrash, true},
      {"sticky .Trash with the user's folder", [&](const std::string& top) {
         stickyTrash(top);
         makeDirs(top + "/.Trash/" + uid + "/files");
       }, true},
      {".Trash without the sticky bit", [](const std::string& top) {
         makeDirs(top + "/.Trash");
         ::chmod((top + "/.Trash").c_str(), 0777);
       }, false},
      {".Trash a link to a sticky folder", [](const std::string& top) {
         makeDirs(top + "/shared");
         ::chmod((top + "/shared").c_str(), 01777);
         fs::create_directory_symlink(top + "/shared", top + "/.Trash");
       }, false},
      {"the user's folder in it belongs to someone else", [&](const std::string& top) {
         stickyTrash(top);
         makeDirs(top + "/.Trash/" + uid);
         ASSERT_EQ(::chown((top + "/.Trash/" + uid).c_str(), 54321, 54321), 0);
       }, false},
      {"the user's folder in it is a link", [&](const std::string& top) {
         stickyTrash(top);
         makeDirs(top + "/elsewhere");
         fs::create_directory_symlink(top + "/elsewhere", top + "/.Trash/" + uid);
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureHome home;
    TempDir dir;
    MountedVolume volume(dir / "vol");
    if (!volume.mounted()) GTEST_SKIP() << volume.why();
    const std::string top = dir / "vol";
    c.make(top);
    writeFile(top + "/docs/report.pdf", "x");
    const std::string trash = c.shared ? top + "/.Trash/" + uid : top + "/.Trash-" + uid;
    EXPECT_EQ(platform::trashFolderFor(top + "/docs/report.pdf"), trash);
    EXPECT_EQ(platform::trashItem(top + "/docs/report.pdf"), trash + "/files/report.pdf");
    EXPECT_EQ(readTrashInfo(trash + "/info/report.pdf.trashinfo")["Path"], "docs/report.pdf")
        << "relative to the volume's top, not to .Trash";
    struct stat st;
    ASSERT_EQ(::lstat(trash.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    std::vector<std::string> copies;
    for (const auto& entry : fs::recursive_directory_iterator(top))
      if (entry.path().filename() == "report.pdf") copies.push_back(entry.path());
    EXPECT_EQ(copies, std::vector<std::string>{trash + "/files/report.pdf"}) << "nothing went anywhere else";
  }
}

// trash-put, a peer on the same volume, puts its item in the same folder as Orvane.
TEST(Trash, SharedStickyTrashIsWhereTrashPutPutsItsItems) {
  if (!fs::exists("/usr/bin/trash-put")) GTEST_SKIP() << "trash-put (Debian package trash-cli) is not installed";
  FixtureHome home;
  TempDir dir;
  MountedVolume volume(dir / "vol");
  if (!volume.mounted()) GTEST_SKIP() << volume.why();
  const std::string top = dir / "vol";
  makeDirs(top + "/.Trash");
  ::chmod((top + "/.Trash").c_str(), 01777);
  writeFile(top + "/theirs.txt", "t");
  writeFile(top + "/ours.txt", "o");
  sh("trash-put '" + top + "/theirs.txt'");
  auto moved = platform::trashItem(top + "/ours.txt");
  ASSERT_TRUE(moved);
  EXPECT_EQ(platform::parentPath(*moved), top + "/.Trash/" + std::to_string(::getuid()) + "/files");
  EXPECT_EQ(readFile(platform::parentPath(*moved) + "/theirs.txt"), "t");
}

TEST(Trash, RefusesAcrossVolumesAndLinkedTrash) {
  FixtureHome home;
  TempDir dir;
  MountedVolume volume(dir / "vol");
  if (!volume.mounted()) GTEST_SKIP() << volume.why();
  std::string trash = dir / ("vol/.Trash-" + std::to_string(::getuid()));
  writeFile(dir / "vol/file", "x");

  // The Trash's files folder on yet another volume: a rename can't get there, nothing is copied.
  makeDirs(trash + "/files");
  MountedVolume inner(trash + "/files");
  ASSERT_TRUE(inner.mounted());
  EXPECT_FALSE(platform::trashItem(dir / "vol/file").has_value());
  EXPECT_TRUE(exists(dir / "vol/file"));
  EXPECT_FALSE(exists(trash + "/info/file.trashinfo"));
}

TEST(Trash, RefusesAVolumeTrashThatIsALink) {
  FixtureHome home;
  TempDir dir;
  MountedVolume volume(dir / "vol");
  if (!volume.mounted()) GTEST_SKIP() << volume.why();
  makeDirs(dir / "vol/elsewhere");
  fs::create_directory_symlink(dir / "vol/elsewhere", dir / ("vol/.Trash-" + std::to_string(::getuid())));
  writeFile(dir / "vol/file", "x");

  EXPECT_FALSE(platform::trashItem(dir / "vol/file").has_value());
  EXPECT_TRUE(exists(dir / "vol/file"));
  EXPECT_TRUE(fs::is_empty(dir / "vol/elsewhere"));
}

}  // namespace
}  // namespace orvane
