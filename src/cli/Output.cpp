#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "cli/CLI.h"
#include "core/Wording.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "providers/developer/ProviderKit.h"

namespace orvane::CLI {

namespace {

// Marks drawn on the character before them and invisible joiners take no column.
bool isZeroWidth(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
         (c >= 0x0591 && c <= 0x05BD) || (c >= 0x0610 && c <= 0x061A) ||
         (c >= 0x064B && c <= 0x065F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xE0100 && c <= 0xE01EF);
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

// Every line of the text escaped on its own, so the line breaks the program put there stay while
// anything else that doesn't show, in whatever a line was built from, reaches the terminal escaped.
// A name that can hold a line break of its own is escaped where it is put into the line.
std::string shownLines(const std::string& text) { return escapeLines(text); }

// The JSON text with every character that doesn't show written as a \u escape: the strings read
// back the same, and the listing, shown on a terminal, can't drive it with a C1 control (which
// JSON lets through raw, as it does DEL) or reorder itself with a direction override. Such
// characters stand only inside strings, since everything else in JSON text is ASCII that shows.
std::string escapedJSON(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  const auto unit = [&escaped](unsigned value) { escaped += fmt::format("\\u{:04x}", value); };
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char point = utf8At(text, at);
    if (!point.valid || point.value < 0x7f || shows(point.value)) {
      escaped.append(text, at, point.length);
    } else if (point.value <= 0xffff) {
      unit(point.value);
    } else {
      unit(0xd800 + ((point.value - 0x10000) >> 10));
      unit(0xdc00 + ((point.value - 0x10000) & 0x3ff));
    }
    at += point.length;
  }
  return escaped;
}

std::string homeFolder() {
  std::string home = platform::homeDir();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// Names read from disk need not be UTF-8, and JSON holds only UTF-8: each byte that isn't is
// written as \xHH, and a backslash as \\, as the tables, the windows and the history spell a name,
// so a name reads one way in every listing, no two names the same, and a stray byte never costs
// the whole listing.
nlohmann::json madeUtf8(const nlohmann::json& value) {
  if (value.is_string()) return escapeNonUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    nlohmann::json made = nlohmann::json::array();
    for (const auto& element : value) made.push_back(madeUtf8(element));
    return made;
  }
  if (value.is_object()) {
    nlohmann::json made = nlohmann::json::object();
    for (const auto& [key, element] : value.items()) made[escapeNonUtf8(key)] = madeUtf8(element);
    return made;
  }
  return value;
}

}  // namespace

std::size_t displayWidth(const std::string& text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char point = utf8At(text, at);
    if (!point.valid || !isZeroWidth(point.value)) ++width;
    at += point.length;
  }
  return width;
}

void printLine(const std::string& line) {
  const std::string shown = shownLines(line);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fputc('\n', stdout);
}

void printError(const std::string& line) {
  std::fflush(stdout);
  const std::string shown = shownLines(line);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fputc('\n', stderr);
}

namespace {

// A JSON text dumped on its own, indented as the value of a key `depth` levels down.
std::string nested(const std::string& text, std::size_t depth) {
  const std::string indent(2 * depth, ' ');
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
  return out;
}

}  // namespace

// Written as emit writes the whole document, keys in order, a piece at a time: the list's elements
// are made, written and let go one after another.
void emitWithList(const nlohmann::json& object, const std::string& key, std::size_t count,
                  const std::function<nlohmann::json(std::size_t)>& element) {
  std::map<std::string, const nlohmann::json*> keys;
  for (const auto& [name, value] : object.items()) keys.emplace(escapeNonUtf8(name), &value);
  keys.emplace(escapeNonUtf8(key), nullptr);
  std::string text;
  const auto flush = [&text](bool always) {
    if (!always && text.size() < 65536) return;
    platform::writeAll(1, escapedJSON(text));
    text.clear();
  };
  std::fflush(stdout);
  try {
    text = "{";
    bool first = true;
    for (const auto& [name, value] : keys) {
      text += std::string(first ? "\n" : ",\n") + "  " + nlohmann::json(name).dump(-1, ' ', false) + ": ";
      first = false;
      if (value) {
        text += nested(madeUtf8(*value).dump(2, ' ', false), 1);
        continue;
      }
      if (count == 0) {
        text += "[]";
        continue;
      }
      text += "[";
      for (std::size_t index = 0; index < count; ++index) {
        text += std::string(index ? ",\n" : "\n") + "    " + nested(madeUtf8(element(index)).dump(2, ' ', false), 2);
        flush(false);
      }
      text += "\n  ]";
    }
    text += "\n}\n";
  } catch (const std::exception&) {
    printError("orvane: could not encode JSON");
    return;
  }
  flush(true);
}

void emit(const nlohmann::json& value) {
  std::string text;
  try {
    text = madeUtf8(value).dump(2, ' ', false);
  } catch (const std::exception&) {
    printError("orvane: could not encode JSON");
    return;
  }
  text = escapedJSON(text) + '\n';
  std::fflush(stdout);
  platform::writeAll(1, text);
}

void addUnwritten(nlohmann::json& result, const std::optional<Failure>& unwritten) {
  if (unwritten) result["historyError"] = unwritten->why;
}

void table(const std::vector<std::vector<std::string>>& rows, const std::vector<Align>& align,
           const std::string& indent, const UnderRow& under) {
  table(rows.size(), [&rows](std::size_t index) { return rows[index]; }, align, indent, under);
}

// Each row is made twice, once to measure and once to print, so no row is kept between the two.
void table(std::size_t count, const std::function<std::vector<std::string>(std::size_t)>& row,
           const std::vector<Align>& align, const std::string& indent, const UnderRow& under) {
  std::vector<std::size_t> widths;
  for (std::size_t index = 0; index < count; ++index) {
    const std::vector<std::string> cells = row(index);
    for (std::size_t column = 0; column < cells.size(); ++column) {
      if (widths.size() <= column) widths.push_back(0);
      widths[column] = std::max(widths[column], displayWidth(escapeControl(cells[column])));
    }
  }
  for (std::size_t index = 0; index < count; ++index) {
    std::vector<std::string> cells = row(index);
    for (auto& cell : cells) cell = escapeControl(cell);
    printLine(tableLine(cells, widths, align, indent));
    if (const auto line = under ? under(index) : std::nullopt) {
      std::size_t column = displayWidth(indent);
      for (std::size_t before = 0; before + 1 < cells.size(); ++before) column += widths[before] + 2;
      printLine(std::string(column, ' ') + escapeControl(*line));
    }
  }
}

std::string plural(long long count, const std::string& word) { return counted(count, word, word + "s", Digits::plain); }

std::string tilde(const std::string& path) { return platform::displayPath(path, homeFolder()); }

void printRootLinks(const std::vector<std::optional<platform::TrustedRoot>>& roots) {
  std::vector<platform::TrustedRoot> known;
  std::vector<std::string> refused;
  for (const auto& root : roots) {
    if (!root) continue;
    known.push_back(*root);
    const std::string why = root->sentence() + ".";
    // The roots below a home whose link isn't followed aren't followed for the same link.
    if (root->refused() && std::find(refused.begin(), refused.end(), why) == refused.end()) refused.push_back(why);
  }
  if (auto linked = ProviderKit::linkedRoots(known, homeFolder())) printLine(escapeControl(*linked));
  for (const auto& line : refused) printLine(escapeControl(line));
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
  for (; at < line.size() && count < 100; ++count) at += utf8At(line, at).length;
  if (at >= line.size()) return line;
  // More than 100 characters: keep 99 and an ellipsis.
  std::size_t cut = 0;
  for (std::size_t kept = 0; kept < 99; ++kept) cut += utf8At(line, cut).length;
  return line.substr(0, cut) + "…";
}

}  // namespace orvane::CLI
