/*
 * Checks how DSStore reads put-back records from .DS_Store bytes. Local helpers build big-endian
 * records (name length, UTF-16 name, four-byte code, type, value length, UTF-16 value) behind a
 * fixed eight-byte header, and tests pass them with a set of wanted names to putBackRecords. The
 * tests pin which records count, the length limits, how scanning resumes, name normalisation, and
 * rejection of values that could leave the volume. A fixture file covers putBackInfo on a folder.
 * Two seeded fuzz loops mutate stores and trash-info text to check that neither parser crashes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "fixtures/Fixtures.h"
#include "providers/general/DSStore.h"
#include "providers/general/TrashInfo.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// High byte first, so be32(5) is three zero bytes followed by 5.
std::string be32(std::uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// Big-endian UTF-16 with no byte-order mark; a character outside the basic plane stays as its two
// surrogate units.
std::string utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) bytes += {char(unit >> 8), char(unit & 0xFF)};
  return bytes;
}

// One record as a .DS_Store keeps it: name length, name, code, type, value length, value.
std::string record(const std::u16string& name, const char* code, const std::u16string& value,
                   const char* type = "ustr") {
  // Lengths count UTF-16 units, not bytes: a 10-unit name takes 20 bytes after its length word.
  return be32(std::uint32_t(name.size())) + utf16(name) + code + type + be32(std::uint32_t(value.size())) + utf16(value);
}

// A file header of the usual eight bytes, then the records, then some tree padding.
std::string store(const std::string& records) { return std::string("\0\0\0\1Bud1", 8) + records + std::string(16, '\0'); }

// Returns one entry per listed name that has a usable record, keyed by the listed spelling.
std::map<std::string, PutBack> read(const std::string& bytes, std::set<std::string> names) {
  return DSStore::putBackRecords(bytes, names);
}

}  // namespace

// A listed name absent from the file gets no entry, and the location keeps its trailing slash as
// stored.
TEST(DSStore, ReadsLocationAndNameOfAnEntry) {
  auto bytes = store(record(u"report.pdf", "ptbL", u"Users/user/Desktop/") + record(u"report.pdf", "ptbN", u"report.pdf"));
  auto found = read(bytes, {"report.pdf", "other"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found["report.pdf"].location, "Users/user/Desktop/");
  EXPECT_EQ(found["report.pdf"].name, "report.pdf");
}

// An entry appears when either record is found; the missing half stays nullopt.
TEST(DSStore, EitherHalfAloneLeavesTheOtherAbsent) {
  auto found = read(store(record(u"a", "ptbN", u"old a") + record(u"b", "ptbL", u"Users/me")), {"a", "b"});
  EXPECT_EQ(found["a"].location, std::nullopt);
  EXPECT_EQ(found["a"].name, "old a");
  EXPECT_EQ(found["b"].location, "Users/me");
  EXPECT_EQ(found["b"].name, std::nullopt);
}

TEST(DSStore, ShortFilesAndTheFirstOffset) {
  // The first record code is looked for at offset 8. 20 bytes end right after its value length,
  // so no value fits; two bytes more hold a one-unit value.
  std::string exact = be32(1) + utf16(u"x") + "ptbN" + "ustr" + be32(1) + utf16(u"y");
  // Two lead bytes put the code at offset 8: 2 + a 4-byte length + a 2-byte name. Code and type
  // take 8 bytes and the value length 4 more, 20 in all.
  std::string twenty = std::string(2, '\0') + be32(1) + std::string("\0x", 2) + "ptbNustr" + be32(1);
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_TRUE(read(twenty, {"x"}).empty()) << "value runs past the end";
  // Cutting one more byte breaks the value length word itself.
  EXPECT_TRUE(read(twenty.substr(0, 19), {"x"}).empty());
  // The same two lead bytes before exact make 22 bytes, holding the one-unit value that twenty
  // lacked.
  auto found = read(std::string(2, '\0') + exact, {"x"});
  EXPECT_EQ(found["x"].name, "y");
}

TEST(DSStore, RecordsThatDontCount) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"name not among the listed names", store(record(u"gone.txt", "ptbL", u"Users/me"))},
      {"length word doesn't match the name", store(be32(9) + utf16(u"a.txt") + "ptbLustr" + be32(2) + utf16(u"xy"))},
      {"another data type", store(record(u"a.txt", "ptbL", u"Users/me", "blob"))},
      {"another record code", store(record(u"a.txt", "ptbX", u"Users/me"))},
      {"value length 0", store(be32(5) + utf16(u"a.txt") + "ptbLustr" + be32(0) + std::string(40, 'z'))},
      {"value length 4096", store(be32(5) + utf16(u"a.txt") + "ptbLustr" + be32(4096) + std::string(9000, 'z'))},
      {"value runs past the end", be32(0) + be32(0) + be32(5) + utf16(u"a.txt") + "ptbLustr" + be32(50) + "abc"},
  };
  for (const auto& c : cases) EXPECT_TRUE(read(c.bytes, {"a.txt"}).empty()) << c.what;
}

// Values up to 4095 units and names up to 1024 units are read; the value case above shows 4096
// fails, and here 1025 fails for names.
TEST(DSStore, LengthLimitsAreInclusive) {
  std::u16string longValue(4095, u'v');
  auto found = read(store(record(u"a", "ptbL", longValue)), {"a"});
  EXPECT_EQ(found["a"].location->size(), 4095u);

  std::u16string name1024(1024, u'n'), name1025(1025, u'n');
  EXPECT_EQ(read(store(record(name1024, "ptbN", u"x")), {std::string(1024, 'n')}).size(), 1u);
  EXPECT_TRUE(read(store(record(name1025, "ptbN", u"x")), {std::string(1025, 'n')}).empty())
      << "names are looked for up to 1024 units back";
}

// Names are found by looking back from a record code, so a code-like shape inside an already-read
// value must not be scanned again.
TEST(DSStore, ScanContinuesAfterAConsumedRecordAndByOneAfterADamagedOne) {
  // The unknown name's value hides a record shape; consuming the value means it isn't read.
  std::u16string hidden = u"\u0000\u0001a" + std::u16string(u"\u7074\u624E\u7573\u7472\u0000\u0001Z");
  auto bytes = store(record(u"unknown", "ptbN", hidden) + record(u"a", "ptbL", u"Users/real"));
  auto found = read(bytes, {"a"});
  EXPECT_EQ(found["a"].location, "Users/real");
  EXPECT_EQ(found["a"].name, std::nullopt);

  // A damaged length moves on by one byte, so the next good record is still found.
  auto damaged = store(be32(1) + utf16(u"a") + "ptbLustr" + be32(0xFFFFFFFF) + record(u"a", "ptbN", u"fine"));
  EXPECT_EQ(read(damaged, {"a"})["a"].name, "fine");
}

// Records for the same name overwrite in file order, so only the last location survives.
TEST(DSStore, TheLaterRecordWins) {
  auto found = read(store(record(u"a", "ptbL", u"first") + record(u"a", "ptbL", u"second")), {"a"});
  EXPECT_EQ(found["a"].location, "second");
}

TEST(DSStore, DecomposedNameMatchesItsPrecomposedListing) {
  // "Café.txt" written decomposed (e + U+0301), listed precomposed (U+00E9): the key is the listing.
  auto bytes = store(record(u"Cafe\u0301.txt", "ptbL", u"Users/me/Documents/"));
  auto found = read(bytes, {"Caf\xC3\xA9.txt"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.begin()->first, "Caf\xC3\xA9.txt");
  // And the other way round, with a Hangul syllable that decomposes by formula.
  auto hangul = store(record(u"\uD55C.txt", "ptbN", u"x"));
  EXPECT_EQ(read(hangul, {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB.txt"}).size(), 1u);
}

// A NUL, a slash or dot name in a name, or a location that climbs above its start, causes the
// value to be dropped rather than stored.
TEST(DSStore, ValuesThatWouldLeaveTheVolumeAreDropped) {
  struct Case {
    const char* what;
    const char* code;
    std::u16string value;
  };
  std::vector<Case> cases = {
      {"location climbing out", "ptbL", u"Users/../../etc"},
      {"location that is just ..", "ptbL", u".."},
      {"location with a NUL", "ptbL", std::u16string(u"Users/me") + u'\0' + u"x"},
      {"name with a slash", "ptbN", u"../escape"},
      {"name with a slash inside", "ptbN", u"a/b"},
      {"name ..", "ptbN", u".."},
      {"name .", "ptbN", u"."},
      {"name with a NUL", "ptbN", std::u16string(u"a") + u'\0'},
  };
  for (const auto& c : cases) EXPECT_TRUE(read(store(record(u"a", c.code, c.value)), {"a"}).empty()) << c.what;
  // A bad record doesn't clobber a good one for the same entry.
  auto kept = read(store(record(u"a", "ptbN", u"good") + record(u"a", "ptbN", u"x/y")), {"a"});
  EXPECT_EQ(kept["a"].name, "good");
}

TEST(DSStore, UnpairedSurrogatesBecomeReplacementCharacters) {
  // An unpaired high surrogate becomes the replacement character in UTF-8, while a proper pair
  // decodes to one four-byte character.
  auto found = read(store(record(u"a", "ptbN", std::u16string(1, char16_t(0xD800)) + u"b")), {"a"});
  EXPECT_EQ(found["a"].name, "\xEF\xBF\xBD" "b");
  auto pair = read(store(record(u"a", "ptbN", u"\U0001F600")), {"a"});
  EXPECT_EQ(pair["a"].name, "\xF0\x9F\x98\x80");
}

TEST(DSStore, ReadsTheFileInATrashFolder) {
  TempDir dir;
  // A fixture written byte for byte: header, one entry "notes.txt" with both records, padding.
  std::string here = __FILE__;
  std::string fixture = readFile(here.substr(0, here.rfind('/')) + "/fixtures/dsstore/putback.DS_Store");
  ASSERT_FALSE(fixture.empty());
  writeFile(dir / ".DS_Store", fixture);
  auto found = DSStore::putBackInfo(dir.path(), {"notes.txt"});
  EXPECT_EQ(found["notes.txt"].location, "Users/me/Desktop/");
  EXPECT_EQ(found["notes.txt"].name, "notes.txt");
  // A folder without the file gives an empty map rather than an error.
  EXPECT_TRUE(DSStore::putBackInfo(dir / "missing", {"notes.txt"}).empty());
}

// Put-back records come from any machine: damaged files must never crash the readers.
TEST(PutBackFuzz, MutatedAndTruncatedStoresNeverCrash) {
  // A fixed seed keeps any failing round reproducible.
  std::mt19937 random(20240611);
  std::string seed = store(record(u"report.pdf", "ptbL", u"Users/user/Desktop/") +
                           record(u"report.pdf", "ptbN", u"report.pdf") + record(u"b", "ptbN", u"bee") +
                           record(u"Cafe\u0301", "ptbL", u"x"));
  std::set<std::string> names = {"report.pdf", "b", "Caf\xC3\xA9", ""};
  for (int round = 0; round < 5000; ++round) {
    std::string bytes = seed;
    int edits = 1 + int(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // Each round applies 1 to 8 edits: overwrite a byte, truncate, insert a random word, or
      // insert a code or type tag. Truncation to empty restores the seed, so the next modulo never
      // divides by zero.
      std::size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0: bytes[at] = char(random()); break;
        case 1: bytes.resize(at); break;
        case 2: bytes.insert(at, be32(std::uint32_t(random()))); break;
        case 3: bytes.insert(at, random() % 2 ? "ptbL" : "ustr"); break;
      }
      if (bytes.empty()) bytes = seed;
    }
    auto found = DSStore::putBackRecords(bytes, names);
    // Only listed names may come back, and any name found must be free of slashes.
    for (auto& [name, putBack] : found) {
      EXPECT_TRUE(names.count(name));
      if (putBack.name) {
        EXPECT_EQ(putBack.name->find('/'), std::string::npos);
      }
    }
  }
}

TEST(PutBackFuzz, MutatedTrashInfoNeverCrashes) {
  std::mt19937 random(7);
  std::string seed = "[Trash Info]\nPath=/home/me/a%20b%25%C3%A9.txt\nDeletionDate=2024-03-01T09:30:00\n";
  const std::string alphabet = "%0aF=[]\n\r/.T-:9 \0\xff";
  for (int round = 0; round < 5000; ++round) {
    std::string text = seed;
    int edits = 1 + int(random() % 6);
    // One edit in three truncates, and the loop stops once the text is empty, so the index stays
    // in range.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      std::size_t at = random() % text.size();
      if (random() % 3 == 0) text.resize(at);
      else text[at] = alphabet[random() % alphabet.size()];
    }
    auto parsed = TrashInfo::parse(text);
    // Whatever percent sequences the edits form, a parsed path must contain no NUL.
    if (parsed.path) {
      EXPECT_EQ(parsed.path->find('\0'), std::string::npos);
    }
  }
}
