#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The pieces of `text` between separators, empty pieces dropped ("a//b/" gives a, b).
std::vector<std::string> splitNonEmpty(std::string_view text, char separator);

// The pieces with `separator` between them ("a", "b" and ", " give "a, b").
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

// `text` with ASCII letters in lower case (other bytes, UTF-8 included, unchanged).
std::string lowercased(std::string text);

// `text` with its first byte in upper case when it is an ASCII letter ("caches" gives "Caches").
std::string capitalized(std::string text);

// `text` with every `what` in it replaced by `with`, left to right (what `with` brings in stays).
std::string replacedAll(std::string text, const std::string& what, const std::string& with);

// `text` without leading and trailing characters from `blanks`.
std::string trim(std::string_view text, std::string_view blanks = " \t\r\n\v\f");
// The first `bytes` bytes of `text` at most, cut before a character rather than inside one.
std::string cutAtCharacter(std::string_view text, std::size_t bytes);

// The word written so that bash reads it back byte for byte, also pasted into an interactive
// shell with history expansion on: as it is ("--prune=now", "café") where bash reads it so; in
// single quotes when it holds a blank, a quote, a character of an expansion, operator,
// glob or comment (' " $ ` \ ( ) & ; | < > * ? ! { } [ ] ~ #), starts as an assignment ("a=b")
// or with "^", holds a character that looks blank, or is empty; and in $'…' with escapes when it
// holds a byte that isn't a visible character (a control character, a byte that isn't UTF-8, a
// character that doesn't show, such as a direction mark), so none can hide in the line.
std::string shellWord(const std::string& word);

// The value of a hexadecimal digit, in either case; -1 for any other character.
int hexDigit(char c);

// One character of UTF-8 text: its code point and byte length, or (`valid` false, length 1) a
// byte that starts no well-formed character (a stray or cut byte, an overlong form, a surrogate).
struct Utf8Char {
  char32_t value = 0;
  std::size_t length = 1;
  bool valid = false;
};
Utf8Char utf8At(std::string_view text, std::size_t at);

// Whether a well-formed character shows as itself in a line of text: not a control character
// (C0, DEL, C1) nor one that takes no room or turns the text around (the ones shellWord escapes).
bool shows(char32_t c);

// `text` spelt in UTF-8, one spelling for each text: every byte that isn't UTF-8 written as \xHH
// ("caf\xe9"), a backslash as \\ (so the seven characters caf\xe9 are spelt caf\\xe9), every other
// character kept, control characters included. A name found on disk is written in this form where
// only UTF-8 can be (the history, JSON), and unescapeNonUtf8 gives its bytes back.
std::string escapeNonUtf8(std::string_view text);
// The bytes escapeNonUtf8 spelt. A backslash that starts neither \\ nor \xHH stands for itself.
std::string unescapeNonUtf8(std::string_view text);

// `text` as a terminal may show it, names found on disk and tools' output included: every
// character that doesn't show written as the escape bash's $'…' reads (\t, \n, \r, \xHH for an
// ASCII control, \uHHHH or \UHHHHHHHH for another character), every byte that isn't UTF-8 as
// \xHH, the rest as it is. No escape sequence, carriage return, line break or direction override
// gets through, so the text can't move the cursor, retitle the window or fake a line; and the
// result holds only characters that show, so escaping it again changes nothing.
std::string escapeControl(std::string_view text);
// Every line of the text escaped on its own (escapeControl), the line breaks between them kept.
std::string escapeLines(std::string_view text);

// A name found on disk as a row or a cell shows it: as escapeControl writes it, and a backslash as
// \\, so that no two names read the same (escapeControl leaves a backslash alone, and caf\xe9 is then
// both the name with the byte E9 and the one with those seven characters). The result holds only
// characters that show, so escapeControl leaves it as it is: a line may hold it.
std::string escapeName(std::string_view name);

}  // namespace orvane
