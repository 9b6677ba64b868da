#include "platform/Text.h"

#include <algorithm>

#include <fmt/format.h>

namespace orvane {

std::vector<std::string> splitNonEmpty(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) text += separator;
    text += pieces[i];
  }
  return text;
}

std::string lowercased(std::string text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string replacedAll(std::string text, const std::string& what, const std::string& with) {
  if (what.empty()) return text;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::string trim(std::string_view text, std::string_view blanks) {
  auto start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return "";
  return std::string(text.substr(start, text.find_last_not_of(blanks) - start + 1));
}

std::string cutAtCharacter(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

namespace {

// The characters that make bash read a word as something else than its bytes wherever they
// stand: the blank, quotes, expansions, escapes, operators and globs a shown command quotes, and
// those of history expansion ("!"), brace and bracket expansion, the tilde and the comment.
bool specialInShell(char c) { return std::string_view(" '\"$`\\()&;|<>*?!{}[]~#").find(c) != std::string_view::npos; }

// "name=…": bash takes it for an assignment in a command's first word, and expands a "~" after
// its "=" in any word.
bool looksLikeAssignment(std::string_view word) {
  const auto equals = word.find('=');
  if (equals == 0 || equals == std::string_view::npos || (word[0] >= '0' && word[0] <= '9')) return false;
  return std::all_of(word.begin(), word.begin() + equals, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// A character other than the blank that shows as blank space: a word holding one would read as
// two words.
bool blankLooking(char32_t c) {
  return c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f || c == 0x3000;
}

bool anyBlankLooking(std::string_view word) {
  for (std::size_t at = 0; at < word.size();) {
    const Utf8Char c = utf8At(word, at);
    if (c.valid && blankLooking(c.value)) return true;
    at += c.length;
  }
  return false;
}

// Whether a word of visible characters must be quoted for bash to read it back as it is, pasted
// at any place of a command line ("^" starts a history substitution at the start of a line).
bool needsQuotes(std::string_view word) {
  return word.empty() || word[0] == '^' || std::any_of(word.begin(), word.end(), specialInShell) ||
         looksLikeAssignment(word) || anyBlankLooking(word);
}

// Characters that take no room or turn the text around (C1 controls, soft hyphen, joiners,
// direction marks and overrides, separators, byte-order mark, tags, non-characters): in a line
// they make it read as something other than what it holds, a command to paste included.
bool unseen(char32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0xad || c == 0x34f || c == 0x61c || c == 0x115f || c == 0x1160 ||
         c == 0x17b4 || c == 0x17b5 || (c >= 0x180b && c <= 0x180f) || (c >= 0x200b && c <= 0x200f) ||
         (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) || c == 0x3164 || (c >= 0xfdd0 && c <= 0xfdef) ||
         c == 0xfeff || c == 0xffa0 || (c >= 0xfff0 && c <= 0xfffb) || (c & 0xfffe) == 0xfffe ||
         (c >= 0xe0000 && c <= 0xe0fff);
}

// The length of the UTF-8 character at `at` when it is well formed and shows; 0 for anything else.
std::size_t visibleAt(std::string_view text, std::size_t at) {
  const Utf8Char c = utf8At(text, at);
  return c.valid && shows(c.value) ? c.length : 0;
}

bool allVisible(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = visibleAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// $'…': every byte that isn't a visible character as \xHH, so the line shows what runs. The quote,
// "!" and the backslash are escaped too, which keeps the history expansion of every bash version
// from reading into the word.
std::string escapedWord(std::string_view word) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text = "$'";
  for (std::size_t i = 0; i < word.size();) {
    const std::size_t length = visibleAt(word, i);
    const char c = word[i];
    if (length > 0 && c != '\'' && c != '!' && c != '\\') {
      text.append(word.substr(i, length));
      i += length;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    text += "\\x";
    text += digits[byte >> 4];
    text += digits[byte & 0xf];
    ++i;
  }
  return text + "'";
}

// `text` with every byte that isn't UTF-8 written as \xHH and every well-formed character as
// `character` writes it.
template <typename Character>
std::string escapingBytes(std::string_view text, Character character) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = utf8At(text, at);
    if (c.valid) character(escaped, text.substr(at, c.length), c.value);
    else escaped += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[at]));
    at += c.length;
  }
  return escaped;
}

// A well-formed character as escapeControl writes it.
void controlEscaped(std::string& shown, std::string_view bytes, char32_t c) {
  if (shows(c)) shown.append(bytes);
  else if (c == '\t') shown += "\\t";
  else if (c == '\n') shown += "\\n";
  else if (c == '\r') shown += "\\r";
  else if (c < 0x80) shown += fmt::format("\\x{:02x}", static_cast<unsigned>(c));
  else if (c <= 0xffff) shown += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
  else shown += fmt::format("\\U{:08x}", static_cast<unsigned>(c));
}

}  // namespace

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Utf8Char utf8At(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t c = 0, least = 0;
  if (lead >= 0xc2 && lead <= 0xdf) length = 2, c = lead & 0x1f, least = 0x80;
  else if (lead >= 0xe0 && lead <= 0xef) length = 3, c = lead & 0x0f, least = 0x800;
  else if (lead >= 0xf0 && lead <= 0xf4) length = 4, c = lead & 0x07, least = 0x10000;
  else return {};
  if (at + length > text.size()) return {};
  for (std::size_t i = at + 1; i < at + length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {};
    c = (c << 6) | (byte(i) & 0x3f);
  }
  if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return {};
  return {c, length, true};
}

bool shows(char32_t c) { return c >= 0x20 && c != 0x7f && !unseen(c); }

std::string escapeNonUtf8(std::string_view text) {
  return escapingBytes(text, [](std::string& escaped, std::string_view bytes, char32_t c) {
    if (c == '\\') escaped += "\\\\";
    else escaped.append(bytes);
  });
}

std::string unescapeNonUtf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\\') {
      bytes += '\\';
      at += 2;
    } else if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x' && hexDigit(text[at + 2]) >= 0 &&
               hexDigit(text[at + 3]) >= 0) {
      bytes += static_cast<char>(hexDigit(text[at + 2]) * 16 + hexDigit(text[at + 3]));
      at += 4;
    } else {
      bytes += text[at++];
    }
  }
  return bytes;
}

std::string escapeControl(std::string_view text) { return escapingBytes(text, controlEscaped); }

std::string escapeName(std::string_view name) {
  return escapingBytes(name, [](std::string& shown, std::string_view bytes, char32_t c) {
    if (c == '\\') shown += "\\\\";
    else controlEscaped(shown, bytes, c);
  });
}

std::string escapeLines(std::string_view text) {
  std::string shown;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    shown += escapeControl(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return shown;
    shown += '\n';
    start = end + 1;
  }
}

std::string shellWord(const std::string& word) {
  if (!allVisible(word)) return escapedWord(word);
  if (!needsQuotes(word)) return word;
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

}  // namespace orvane
