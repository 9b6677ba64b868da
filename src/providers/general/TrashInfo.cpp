/*
 * Turns the text of a freedesktop .trashinfo file into a Record: parse walks its lines, takes keys
 * only inside the "[Trash Info]" group, and hands Path to percentDecode and DeletionDate to
 * parseLocalDate; a value that fails either is dropped, not the record.
 */
#include "providers/general/TrashInfo.h"

#include <cctype>
#include <ctime>
#include <sstream>

#include "platform/Format.h"
#include "platform/Text.h"

namespace orvane::TrashInfo {

std::optional<std::string> percentDecode(const std::string& text) {
  // A raw NUL is refused as an escaped one is, so no decoded path holds one.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both hex digits must follow: in "ab%4" (size 4, i = 2), 2 + 2 >= 4, so it is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return std::nullopt;
    out += byte;
    i += 2;
  }
  return out;
}

std::optional<TimePoint> parseLocalDate(const std::string& text) {
  // Only the separator positions are checked here; anything past the nineteenth character is
  // ignored.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  auto fields = platform::dateFieldsAt(text);
  return fields ? platform::dateFromFields(*fields, false) : std::nullopt;
}

Record parse(const std::string& text) {
  Record record;
  std::istringstream lines(text);
  std::string line;
  bool inGroup = false;
  while (std::getline(lines, line)) {
    line = trim(line, " \t\r");
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header ends the group, so its keys are skipped.
      inGroup = line == "[Trash Info]";
      continue;
    }
    if (!inGroup) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq), " \t\r"), value = trim(line.substr(eq + 1), " \t\r");
    // A Path that fails to decode or decodes empty leaves the field unset, so a later Path line
    // may still fill it.
    if (key == "Path" && !record.path) {
      auto decoded = percentDecode(value);
      if (decoded && !decoded->empty()) record.path = decoded;
    } else if (key == "DeletionDate" && !record.deleted) {
      record.deleted = parseLocalDate(value);
    }
  }
  return record;
}

}  // namespace orvane::TrashInfo
