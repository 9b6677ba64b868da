#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Types.h"

// English as the messages of every face word it: counts, the nouns that agree with them, and
// sentences put together.
namespace orvane {

namespace platform {
struct Unreached;
}

// The sentences that aren't empty, a space between them: a message and what follows it.
std::string joinedSentences(std::initializer_list<std::string_view> sentences);

// The word that agrees with a count in English, noun or verb: `one` for exactly 1, `many` for
// every other count, 0 included.
std::string_view agreeing(long long count, std::string_view one, std::string_view many);
// A count in digits, thousands grouped with commas as the window's texts write one: "999",
// "5,000", "-1,204". Headers, confirmations and messages take it.
std::string grouped(long long count);
// How a count's digits are written: grouped as above, or plain ("5000") as the command line's
// sentences write them, which scripts read back as numbers.
enum class Digits { grouped, plain };
std::string number(long long count, Digits digits);
// The count and the noun that agrees with it: "0 items", "1 item", "5,000 items" (plain: "5000 items").
std::string counted(long long count, std::string_view one, std::string_view many, Digits digits = Digits::grouped);

// What removing an item frees, as every face shows it: its freeable bytes, or "shared" where it
// takes space and frees none (a hard link elsewhere, or a clone, keeps its blocks on the disk).
std::string freedText(ByteCount size, ByteCount freeable);

// A path as a message names it (platform::displayPath) below this process's home folder: "~/code/app",
// the home itself as "~", any other path whole.
std::string homeForm(const std::string& path);

// Why a walk stopped, for people, its folder named as homeForm names it: "a link took the place of
// ~/code/app".
std::string homeSentence(const platform::Unreached& unreached);

}  // namespace orvane
