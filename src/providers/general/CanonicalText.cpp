/*
 * Converts UTF-8 text to its canonical decomposition so that composed and decomposed spellings of
 * a name compare equal, and converts big-endian UTF-16 to UTF-8. decomposed() first decodes the
 * bytes into units, keeping invalid bytes as raw units. It then expands each scalar, by the Hangul
 * arithmetic or by the decomposition table, and stable-sorts each run of combining marks by class
 * before encoding the result again. The included tables must be sorted by code point for the
 * binary searches to work.
 */
#include "providers/general/CanonicalText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvane::CanonicalText {

namespace {

// Table row: the scalar's decomposition is `length` scalars of kDecompositionPool beginning at
// `start`; rows must be sorted by code for the lower_bound lookup.
struct Decomposition {
  char32_t code;
  std::uint16_t start;
  std::uint8_t length;
};

// Inclusive range of scalars that share one combining class; ranges must be sorted by first and
// must not overlap for the upper_bound lookup.
struct CombiningRange {
  char32_t first;
  char32_t last;
  std::uint8_t combiningClass;
};

#include "providers/general/UnicodeTables.inc"

// Constants of the Unicode Hangul syllable algorithm: a syllable index splits into lead, vowel and
// trail parts, with 21 vowels times 28 trails, where trail 0 means none.
constexpr char32_t hangulBase = 0xAC00, hangulCount = 11172;
constexpr char32_t leadBase = 0x1100, vowelBase = 0x1161, trailBase = 0x11A7;
constexpr char32_t vowelCount = 21, trailCount = 28;

// One decoded scalar, or a raw byte that wasn't part of valid UTF-8 (kept as-is on output).
struct Unit {
  char32_t code;
  bool raw;
};

// Byte count announced by a lead byte; 0 for a continuation byte or a lead that can't start a
// valid sequence (0xC0, 0xC1, above 0xF4).
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// False for a truncated sequence, a bad continuation byte, an overlong form (below minimum),
// anything above U+10FFFF or a surrogate. Example: C3 A9 has length 2, keeps 0x03 from the lead,
// then (0x03 << 6) | 0x29 gives U+00E9.
bool decodeOne(std::string_view text, std::size_t i, char32_t& code, std::size_t& length) {
  auto lead = static_cast<unsigned char>(text[i]);
  length = sequenceLength(lead);
  if (length == 0 || i + length > text.size()) return false;
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  return code >= minimum[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

std::vector<Unit> decode(std::string_view text) {
  std::vector<Unit> units;
  units.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code;
    std::size_t length;
    if (decodeOne(text, i, code, length)) {
      units.push_back({code, false});
      i += length;
    } else {
      // On failure only the lead byte becomes raw and decoding resumes at the next byte, so a
      // valid sequence right after a broken one is still decoded.
      units.push_back({static_cast<unsigned char>(text[i]), true});
      ++i;
    }
  }
  return units;
}

void append(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Steps back from upper_bound to the last range whose first is at or below code; a code outside
// every range counts as class 0, a starter.
int combiningClass(char32_t code) {
  auto end = std::end(kCombiningClasses);
  auto it = std::upper_bound(std::begin(kCombiningClasses), end, code,
                             [](char32_t c, const CombiningRange& r) { return c < r.first; });
  if (it == std::begin(kCombiningClasses)) return 0;
  --it;
  return code <= it->last ? it->combiningClass : 0;
}

void decomposeInto(std::vector<Unit>& out, char32_t code) {
  // Example: U+AC01 has index 1, giving lead U+1100 and vowel U+1161, and because 1 % 28 is
  // nonzero, trail U+11A8; U+AC00 yields no trail.
  if (code >= hangulBase && code < hangulBase + hangulCount) {
    char32_t index = code - hangulBase;
    out.push_back({leadBase + index / (vowelCount * trailCount), false});
    out.push_back({vowelBase + (index % (vowelCount * trailCount)) / trailCount, false});
    if (index % trailCount != 0) out.push_back({trailBase + index % trailCount, false});
    return;
  }
  auto end = std::end(kDecompositions);
  auto it = std::lower_bound(std::begin(kDecompositions), end, code,
                             [](const Decomposition& d, char32_t c) { return d.code < c; });
  if (it == end || it->code != code) {
    out.push_back({code, false});
    return;
  }
  // Pool scalars are appended as they are, with no second lookup on them.
  for (std::size_t k = 0; k < it->length; ++k) out.push_back({kDecompositionPool[it->start + k], false});
}

// Marks of a run between two starters are put in canonical order (stable by combining class).
void reorderMarks(std::vector<Unit>& units) {
  std::size_t i = 0;
  while (i < units.size()) {
    // Raw bytes and class-0 starters end a run, so marks are never moved across them.
    if (units[i].raw || combiningClass(units[i].code) == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < units.size() && !units[j].raw && combiningClass(units[j].code) != 0) ++j;
    // The stable sort keeps marks of equal class in their original order, which canonical ordering
    // requires.
    std::stable_sort(units.begin() + static_cast<long>(i), units.begin() + static_cast<long>(j),
                     [](const Unit& a, const Unit& b) { return combiningClass(a.code) < combiningClass(b.code); });
    i = j;
  }
}

}  // namespace

std::string decomposed(std::string_view utf8) {
  // Pure ASCII has no decompositions or marks, so it is returned unchanged without decoding.
  bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return std::string(utf8);
  std::vector<Unit> units;
  for (const Unit& unit : decode(utf8)) {
    if (unit.raw) units.push_back(unit);
    else decomposeInto(units, unit.code);
  }
  reorderMarks(units);
  std::string out;
  out.reserve(utf8.size() + 8);
  for (const Unit& unit : units) {
    if (unit.raw) out += static_cast<char>(unit.code);
    else append(out, unit.code);
  }
  return out;
}

// Byte equality is checked first, so identical texts skip both decompositions.
bool equivalent(std::string_view a, std::string_view b) { return a == b || decomposed(a) == decomposed(b); }

std::string fromUTF16BE(const unsigned char* bytes, std::size_t units) {
  std::string out;
  out.reserve(units);
  for (std::size_t j = 0; j < units; ++j) {
    char32_t unit = static_cast<char32_t>(bytes[2 * j] << 8 | bytes[2 * j + 1]);
    // A high surrogate pairs only with a low one right after it: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = U+1F600, and j then skips the low unit.
    if (unit >= 0xD800 && unit <= 0xDBFF && j + 1 < units) {
      char32_t low = static_cast<char32_t>(bytes[2 * j + 2] << 8 | bytes[2 * j + 3]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++j;
        continue;
      }
    }
    // A lone surrogate, a high one at the end included, becomes U+FFFD; the unit after an unpaired
    // high one is handled on its own in the next pass.
    append(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
  }
  return out;
}

}  // namespace orvane::CanonicalText
