#include "core/HistoryText.h"

#include <fmt/format.h>

#include "platform/Text.h"

namespace orvane::History::Spelling {

namespace {

// How earlier builds spelt a text: each byte that isn't UTF-8 as \xHH, everything else as it is.
std::string earlierSpelling(std::string_view bytes) {
  std::string spelt;
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Char c = utf8At(bytes, at);
    if (c.valid) spelt.append(bytes.substr(at, c.length));
    else spelt += fmt::format("\\x{:02x}", static_cast<unsigned char>(bytes[at]));
    at += c.length;
  }
  return spelt;
}

// Earlier builds wrote their escapes' digits in lower case.
int lowerHexDigit(char c) { return c >= 'A' && c <= 'F' ? -1 : hexDigit(c); }

// Each \xHH of a byte that can't start UTF-8 alone (from 0x80), as that byte; the rest as it is.
std::string strayBytes(std::string_view text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    const bool escape = text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x' &&
                        lowerHexDigit(text[at + 2]) >= 8 && lowerHexDigit(text[at + 3]) >= 0;
    if (!escape) {
      bytes += text[at++];
      continue;
    }
    bytes += static_cast<char>(lowerHexDigit(text[at + 2]) * 16 + lowerHexDigit(text[at + 3]));
    at += 4;
  }
  return bytes;
}

}  // namespace

bool needsMark(std::string_view bytes) { return bytes.find('\\') != std::string_view::npos; }

std::string bytesOf(std::string_view stored, bool marked) {
  if (marked) return unescapeNonUtf8(stored);
  // Earlier builds escaped only bytes that aren't UTF-8, in lower case: a text their spelling
  // doesn't give back from the bytes (an escaped byte that is part of a character, say) was
  // written as it stands.
  std::string bytes = strayBytes(stored);
  return bytes != stored && earlierSpelling(bytes) == stored ? bytes : std::string(stored);
}

}  // namespace orvane::History::Spelling
