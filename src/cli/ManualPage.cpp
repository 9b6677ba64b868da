#include "cli/ManualPage.h"

#include <regex>

namespace orvane::CLI {

namespace {

// A hyphen at the start of a word is an option's ("--json", "[--yes]", "(-h)"); the one inside a
// word ("dry-run", "pre-selected") is a hyphen and stays one.
bool startsOption(const std::string& text, std::size_t at, bool afterMinus) {
  return at == 0 || text[at - 1] == ' ' || text[at - 1] == '[' || text[at - 1] == '(' ||
         (text[at - 1] == '-' && afterMinus);
}

// "orvane <command> [options]": the program in bold, the words the reader replaces in italics.
std::string synopsisLine(const std::string& synopsis) {
  std::string line = std::regex_replace(roffText(synopsis), std::regex("^orvane"), "\\fBorvane\\fR");
  return std::regex_replace(line, std::regex("<([^>]+)>"), "\\fI$1\\fR");
}

std::string entries(const UsageTable& table) {
  std::string text;
  for (const auto& group : table.groups)
    for (const auto& line : group) text += ".TP\n.B " + roffText(line.synopsis) + "\n" + roffText(line.description) + "\n";
  return text;
}

std::string notes(const UsageTable& table) {
  std::string text;
  for (const auto& line : table.notes) text += roffText(line) + "\n";
  return text;
}

}  // namespace

std::string roffText(const std::string& text) {
  std::string out = text.starts_with('.') || text.starts_with('\'') ? "\\&" : "";
  bool afterMinus = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool minus = text[i] == '-' && startsOption(text, i, afterMinus);
    if (text[i] == '\\')
      out += "\\e";
    else if (minus)
      out += "\\-";
    else
      out += text[i];
    afterMinus = minus;
  }
  return out;
}

std::string manualPage(const UsageTable& table, const std::string& version, const std::string& date) {
  return ".TH ORVANE 1 \"" + date + "\" \"" + table.program + " " + version + "\" \"User Commands\"\n"
         ".SH NAME\n"
         "orvane \\- " + roffText(table.summary) + "\n"
         ".SH SYNOPSIS\n"
         "\\fBorvane\\fR\n"
         ".br\n" +
         synopsisLine(table.synopsis) + "\n"
         ".SH DESCRIPTION\n"
         "Started without a command, as the application menu starts it, \\fBorvane\\fR opens its desktop\n"
         "application, which needs a display (\\fBDISPLAY\\fR or \\fBWAYLAND_DISPLAY\\fR).\n"
         "Given a command, it works on the command line.\n"
         ".PP\n" +
         notes(table) +
         ".SH COMMANDS\n" +
         entries(table);
}

}  // namespace orvane::CLI
