/*
 * Builds the English pieces that messages are made of: joined sentences, the singular or plural
 * word for a count, counts grouped with commas or plain, the text for freed space, and paths
 * shortened below the home folder.
 */
#include "core/Wording.h"

#include "platform/Format.h"
#include "platform/Held.h"
#include "platform/Paths.h"

namespace orvane {

std::string joinedSentences(std::initializer_list<std::string_view> sentences) {
  std::string text;
  for (const std::string_view sentence : sentences) {
    if (sentence.empty()) continue;
    // Empty sentences are skipped before the separator is added, so no leading or doubled space
    // appears.
    if (!text.empty()) text += ' ';
    text += sentence;
  }
  return text;
}

std::string_view agreeing(long long count, std::string_view one, std::string_view many) { return count == 1 ? one : many; }

std::string grouped(long long count) {
  const std::string digits = std::to_string(count);
  // The minus sign is copied first and kept out of the grouping. For -1204, digits is "-1204" and
  // sign is 1; a comma goes before index 2, where 3 digits remain, giving "-1,204".
  const std::size_t sign = count < 0 ? 1 : 0;
  std::string text = digits.substr(0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    if (i > sign && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string number(long long count, Digits digits) {
  return digits == Digits::plain ? std::to_string(count) : grouped(count);
}

std::string counted(long long count, std::string_view one, std::string_view many, Digits digits) {
  return number(count, digits) + " " + std::string(agreeing(count, one, many));
}

std::string freedText(ByteCount size, ByteCount freeable) {
  // Only a positive size with nothing freeable reads "shared"; an item of 0 bytes shows its
  // formatted 0.
  return freeable == 0 && size > 0 ? "shared" : byteFormatter(freeable);
}

std::string homeForm(const std::string& path) { return platform::displayPath(path, platform::homeDir()); }

std::string homeSentence(const platform::Unreached& unreached) {
  // The copy leaves the caller's Unreached with its full path.
  platform::Unreached shown = unreached;
  shown.where = homeForm(unreached.where);
  return shown.sentence();
}

}  // namespace orvane
