#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "cli/CLI.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::CLI {

namespace {

struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;
  bool valid = false;
};

// Decodes the UTF-8 sequence at `at`; a byte that starts no valid sequence is one invalid unit.
CodePoint decodeAt(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return {};
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {};
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length, true};
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Marks drawn on the character before them and invisible joiners take no column.
bool isZeroWidth(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
         (c >= 0x0591 && c <= 0x05BD) || (c >= 0x0610 && c <= 0x061A) ||
         (c >= 0x064B && c <= 0x065F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xE0100 && c <= 0xE01EF);
}

std::string hexEscape(const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string escapeCodePoint(const CodePoint& point, unsigned char firstByte) {
  if (!point.valid) return hexEscape("\\x%02x", firstByte);
  switch (point.value) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
  }
  if (point.value < 0x80) return hexEscape("\\x%02x", static_cast<unsigned>(point.value));
  return hexEscape("\\u%04x", static_cast<unsigned>(point.value));
}

void writeAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

std::string padded(const std::string& cell, std::size_t width, Align align) {
  std::size_t used = displayWidth(cell);
  std::string blanks(width > used ? width - used : 0, ' ');
  return align == Align::right ? blanks + cell : cell + blanks;
}

std::string tableLine(const std::vector<std::string>& row, const std::vector<std::size_t>& widths,
                      const std::vector<Align>& align, const std::string& indent) {
  std::string line = indent;
  for (std::size_t column = 0; column < row.size(); ++column) {
    Align side = column < align.size() ? align[column] : Align::left;
    bool last = column + 1 == row.size();
    if (last && side == Align::left) line += row[column];
    else line += padded(row[column], widths[column], side);
    if (!last) line += "  ";
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string homeFolder() {
  std::string home = platform::homeDir();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

}  // namespace

std::string escapeControl(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    CodePoint point = decodeAt(text, at);
    if (point.valid && !isControl(point.value)) escaped.append(text, at, point.length);
    else escaped += escapeCodePoint(point, static_cast<unsigned char>(text[at]));
    at += point.length;
  }
  return escaped;
}

std::size_t displayWidth(const std::string& text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    CodePoint point = decodeAt(text, at);
    if (!point.valid || !isZeroWidth(point.value)) ++width;
    at += point.length;
  }
  return width;
}

void printLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

void printError(const std::string& line) {
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

void emit(const nlohmann::json& value) {
  std::string text;
  try {
    // Names read from disk need not be UTF-8; a replaced byte beats losing the whole listing.
    text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    printError("orvane: could not encode JSON");
    return;
  }
  text += '\n';
  std::fflush(stdout);
  writeAll(1, text);
}

void addUnwritten(nlohmann::json& result, const std::optional<std::string>& unwritten) {
  if (unwritten) result["historyError"] = *unwritten;
}

void table(const std::vector<std::vector<std::string>>& rows, const std::vector<Align>& align,
           const std::string& indent) {
  std::vector<std::vector<std::string>> cells;
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    auto& escaped = cells.emplace_back();
    for (std::size_t column = 0; column < row.size(); ++column) {
      escaped.push_back(escapeControl(row[column]));
      if (widths.size() <= column) widths.push_back(0);
      widths[column] = std::max(widths[column], displayWidth(escaped.back()));
    }
  }
  for (const auto& row : cells) printLine(tableLine(row, widths, align, indent));
}

std::string plural(long long count, const std::string& word) { return counted(count, word, word + "s"); }

std::string tilde(const std::string& path) {
  std::string home = homeFolder();
  if (path == home) return "~";
  if (home != "/" && path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
      path[home.size()] == '/')
    return "~" + path.substr(home.size());
  return path;
}

std::string leftoverLine(const std::string& path, const std::string& reason, bool partial) {
  return tilde(path) + (partial ? " was only partly deleted: " : ": ") + reason;
}

std::string expand(const std::string& path) {
  std::string full = !path.empty() && path[0] == '~' ? platform::standardizePath(path) : path;
  if (full.empty() || full[0] != '/') {
    std::error_code error;
    full = std::filesystem::current_path(error).string() + "/" + full;
  }
  return platform::standardizePath(full);
}

double decimal(double value, int places) {
  double factor = 1;
  for (int place = 0; place < places; ++place) factor *= 10;
  double scaled = value * factor;
  if (!std::isfinite(scaled)) return value;
  return platform::roundHalfAway(scaled) / factor;
}

std::string iso(TimePoint date) { return platform::isoDate(date); }

std::string tableDate(TimePoint date) { return platform::localMinuteDate(date); }

int needConfirmation(const Args& args, const std::string& verb) {
  // With --json the plan itself is the answer; a reader of it checks the status, not a hint.
  if (!args.has("json"))
    printError("\nNothing was deleted. Re-run with --yes to " + verb + ", or --dry-run to preview.");
  return 1;
}

std::string spinnerLine(std::size_t frame, const std::string& label, const std::string& status) {
  static const char* const frames[] = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
  // The status often names a folder from disk; escaped, it cannot move the cursor.
  std::string line = std::string(frames[frame % 10]) + " " + escapeControl(label);
  if (!status.empty()) line += " " + escapeControl(status);
  std::size_t count = 0, at = 0;
  for (; at < line.size() && count < 100; ++count) at += decodeAt(line, at).length;
  if (at >= line.size()) return line;
  // More than 100 characters: keep 99 and an ellipsis.
  std::size_t cut = 0;
  for (std::size_t kept = 0; kept < 99; ++kept) cut += decodeAt(line, cut).length;
  return line.substr(0, cut) + "…";
}

}  // namespace orvane::CLI
