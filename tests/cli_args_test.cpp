/*
 * Table-driven tests of CLI::Args. Each ParseCase gives the words, the allowed flag and option
 * names and a cap on positional words, and expects either the parsed positional words, flags and
 * option values, or the exact UsageError message. IntCase tables check intOption. It reads an
 * option as a whole decimal number at or above a minimum, and falls back to a default when the
 * option is absent. The last test runs both steps together, from words to a number.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "cli/CLI.h"

using namespace orvane;

namespace {

using Words = std::vector<std::string>;
using Names = std::set<std::string>;

// One parse expectation. An empty `error` means the parse must succeed and positional, flagsGiven
// and values are compared. Otherwise only the message is checked, and the other expected fields
// stay empty.
struct ParseCase {
  const char* what;
  Words words;
  Names flags;
  Names options;
  std::size_t maxPositional;
  Words positional;                            // expected when parsing succeeds
  Names flagsGiven;
  std::map<std::string, std::string> values;
  std::string error;                           // expected message when it fails
};

// With guarded, "-y" and "-n" resolve to yes and dry-run, as the first case shows; jsonOnly
// rejects "-y".
const Names guarded = {"json", "yes", "dry-run"};
const Names jsonOnly = {"json"};
const Names top = {"top"};

// In the last case "a" alone already exceeds a maxPositional of 0, yet the error names --bad: an
// unknown option is reported before an excess positional word.
const ParseCase parseCases[] = {
    {"short forms of yes and dry-run", {"-y", "-n"}, guarded, {}, 0, {}, {"yes", "dry-run"}, {}, ""},
    {"short form with two dashes, long form with one", {"--y", "-yes"}, guarded, {}, 0, {}, {"yes"}, {}, ""},
    {"any number of dashes", {"---json"}, jsonOnly, {}, 0, {}, {"json"}, {}, ""},
    {"a flag twice is harmless", {"--json", "--json"}, jsonOnly, {}, 0, {}, {"json"}, {}, ""},
    {"-y without the yes flag", {"-y"}, jsonOnly, {}, 0, {}, {}, {}, "unknown option '-y'"},
    {"names are case-sensitive", {"-Y"}, guarded, {}, 0, {}, {}, {}, "unknown option '-Y'"},
    {"option with =", {"--top=5"}, {}, top, 0, {}, {}, {{"top", "5"}}, ""},
    {"option with the next word", {"--top", "5"}, {}, top, 0, {}, {}, {{"top", "5"}}, ""},
    {"the next word is taken even with a dash", {"--top", "-5"}, {}, top, 0, {}, {}, {{"top", "-5"}}, ""},
    {"the next word is taken even as a flag", {"--top", "--json"}, jsonOnly, top, 0, {}, {}, {{"top", "--json"}}, ""},
    {"value split at the first =", {"--top=a=b"}, {}, top, 0, {}, {}, {{"top", "a=b"}}, ""},
    {"empty value after =", {"--limit="}, {}, {"limit"}, 0, {}, {}, {{"limit", ""}}, ""},
    {"the last value wins", {"--top", "1", "--top=2"}, {}, top, 0, {}, {}, {{"top", "2"}}, ""},
    {"option as the last word", {"--top"}, {}, top, 0, {}, {}, {}, "--top needs a value"},
    {"a flag given a value", {"--json=1"}, jsonOnly, {}, 0, {}, {}, {}, "unknown option '--json=1'"},
    {"a negative number as a path", {"-5"}, jsonOnly, {}, 1, {}, {}, {}, "unknown option '-5'"},
    {"after -- every word is positional", {"--", "-5"}, jsonOnly, {}, 1, {"-5"}, {}, {}, ""},
    {"after -- a flag is positional too", {"--", "--json"}, jsonOnly, {}, 0, {}, {}, {},
     "unexpected argument '--json'"},
    {"a lone dash is positional", {"-"}, jsonOnly, {}, 1, {"-"}, {}, {}, ""},
    {"three dashes leave an empty name", {"---"}, jsonOnly, {}, 1, {}, {}, {}, "unknown option '---'"},
    {"an empty name with a value", {"--=x"}, jsonOnly, {}, 1, {}, {}, {}, "unknown option '--=x'"},
    {"positional words in order", {"a", "--json", "b"}, jsonOnly, {}, 2, {"a", "b"}, {"json"}, {}, ""},
    {"one word too many", {"a", "b"}, jsonOnly, {}, 1, {}, {}, {}, "unexpected argument 'b'"},
    {"no positional word allowed", {"extra"}, jsonOnly, {}, 0, {}, {}, {}, "unexpected argument 'extra'"},
    {"a bad option wins over an excess word", {"a", "b", "--bad"}, jsonOnly, {}, 0, {}, {}, {},
     "unknown option '--bad'"},
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// Construction alone must throw in error cases. FAIL runs only when nothing was thrown, and an
// exception of another type escapes and fails the test.
TEST_P(ParseTest, ParsesOrFails) {
  const ParseCase& c = GetParam();
  if (!c.error.empty()) {
    try {
      CLI::Args(c.words, c.flags, c.options, c.maxPositional);
      FAIL() << "no error, expected: " << c.error;
    } catch (const CLI::UsageError& error) {
      EXPECT_EQ(error.what(), c.error);
    }
    return;
  }
  CLI::Args args(c.words, c.flags, c.options, c.maxPositional);
  EXPECT_EQ(args.positional, c.positional);
  EXPECT_EQ(args.flags, c.flagsGiven);
  EXPECT_EQ(args.options, c.values);
}

// Test names may hold only letters, digits and underscores, so every other byte becomes '_';
// "option with =" becomes "option_with__". The unsigned char cast keeps isalnum defined for bytes
// above 127.
std::string caseName(const ::testing::TestParamInfo<ParseCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Words, ParseTest, ::testing::ValuesIn(parseCases), caseName);

// A missing value means no "top" option is set, so the fallback comes back unchecked; the second
// case returns 0 although the minimum is 1.
struct IntCase {
  std::optional<std::string> value;
  long long fallback;
  long long minimum;
  std::optional<long long> expected;  // absent: fails
};

// Accepted are a leading '+' and "-0" when the minimum is 0. Rejected are spaces, decimals, a sign
// without digits, and "9223372036854775808", one past the largest long long.
const IntCase intCases[] = {
    {std::nullopt, 20, 1, 20},
    {std::nullopt, 0, 1, 0},  // the minimum does not apply to the default
    {"5", 20, 1, 5},
    {"+7", 20, 1, 7},
    {"1", 20, 1, 1},
    {"-0", 20, 0, 0},
    {"9223372036854775807", 20, 1, 9223372036854775807LL},
    {"0", 20, 1, std::nullopt},
    {"-5", 20, 1, std::nullopt},
    {"", 20, 1, std::nullopt},
    {" 5", 20, 1, std::nullopt},
    {"5 ", 20, 1, std::nullopt},
    {"5x", 20, 1, std::nullopt},
    {"+", 20, 1, std::nullopt},
    {"+-5", 20, -10, std::nullopt},
    {"1.5", 20, 1, std::nullopt},
    {"9223372036854775808", 20, 1, std::nullopt},
};

class IntOptionTest : public ::testing::TestWithParam<IntCase> {};

// Every failing case sets a value, so *c.value is defined in the catch. The message quotes the raw
// value and the minimum: "0" with minimum 1 gives "--top expects a number ≥ 1, got '0'".
TEST_P(IntOptionTest, ConvertsOrNamesTheValue) {
  const IntCase& c = GetParam();
  CLI::Args args;
  if (c.value) args.options["top"] = *c.value;
  if (c.expected) {
    EXPECT_EQ(args.intOption("top", c.fallback, c.minimum), *c.expected);
    return;
  }
  try {
    args.intOption("top", c.fallback, c.minimum);
    FAIL() << "no error for '" << *c.value << "'";
  } catch (const CLI::UsageError& error) {
    EXPECT_EQ(error.what(), "--top expects a number ≥ " + std::to_string(c.minimum) + ", got '" +
                                *c.value + "'");
  }
}

INSTANTIATE_TEST_SUITE_P(Values, IntOptionTest, ::testing::ValuesIn(intCases));

// "--top -5" takes "-5" as the value, since an option takes the next word even with a dash. So the
// throw comes from intOption's minimum, not from the parse.
TEST(IntOption, ParsedFromWordsEndToEnd) {
  CLI::Args spaced({"--limit", "+7"}, {}, {"limit"}, 0);
  EXPECT_EQ(spaced.intOption("limit", 20, 1), 7);
  CLI::Args negative({"--top", "-5"}, {}, {"top"}, 0);
  EXPECT_THROW(negative.intOption("top", 20, 1), CLI::UsageError);
}

}  // namespace
