#pragma once

#include <string>
#include <string_view>

// How the history file keeps a record's texts. Linux names are bytes, which need not be UTF-8, and
// the file (JSON) holds only UTF-8: a name and a hint are written spelt (escapeNonUtf8: a byte that
// isn't UTF-8 as \xHH, a backslash as \\) and read back as the bytes they were. Earlier builds spelt
// a stray byte the same way but let a backslash stand for itself, so that their caf\xe9 is the name
// with the byte E9 or the one with those seven characters. Only a text holding a backslash is spelt
// differently by the two, and a record holding one says which spelling it uses.
namespace orvane::History::Spelling {

// The key, and its value, of a record whose texts are spelt one-to-one and hold a backslash.
inline constexpr const char* key = "spelling";
inline constexpr int oneToOne = 2;

// Whether a text needs its record marked: it holds a backslash.
bool needsMark(std::string_view bytes);

// The bytes a stored text stands for: spelt one-to-one in a marked record, else as an earlier build
// spelt it. Such a text is read as the name with the stray bytes wherever that name spells to it,
// as the earlier build then looked a name up by its spelling; any other backslash stands for itself.
std::string bytesOf(std::string_view stored, bool marked);

}  // namespace orvane::History::Spelling
