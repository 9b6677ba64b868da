#pragma once

#include <string>
#include <string_view>

namespace orvane::CanonicalText {

// The canonical decomposition (NFD) of UTF-8 text. Bytes that aren't UTF-8 pass through as they
// are, so a name the file system lists always maps to something.
std::string decomposed(std::string_view utf8);

// Whether two texts are canonically equivalent: "é" precomposed matches "e" + U+0301, as the
// names one program writes decomposed and the file system lists precomposed must.
bool equivalent(std::string_view a, std::string_view b);

// UTF-8 for big-endian UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string fromUTF16BE(const unsigned char* bytes, std::size_t units);

}  // namespace orvane::CanonicalText
