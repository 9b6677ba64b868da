/*
 * Builds the command table that `orvane help` shows and lays it out as text. usageTable lists the
 * fixed commands, then one line for each provider's word, then a second group for screen clean,
 * help and version. usageText pads each line through usageLine, puts a blank line between groups,
 * and frames them with a heading and the closing notes.
 */
#include "cli/Usage.h"

#include "cli/CLI.h"
#include "platform/Names.h"
#include "platform/Text.h"

namespace orvane::CLI {

namespace {

// Where descriptions start in `orvane help`, and the room a synopsis has before them.
constexpr std::size_t descriptionColumn = 36;
constexpr std::size_t indent = 2;

// "status" (6 characters) gets 28 spaces after its indent, so its description starts at column 36
// (2 + 6 + 28).
std::string usageLine(const UsageLine& line) {
  // A synopsis of 34 characters or more, such as "<screen> clean --selected [--dry-run] [--yes]",
  // gets its description on the next line instead.
  const std::size_t room = descriptionColumn - indent;
  if (line.synopsis.size() >= room)
    return std::string(indent, ' ') + line.synopsis + "\n" + std::string(descriptionColumn, ' ') + line.description;
  return std::string(indent, ' ') + line.synopsis + std::string(room - line.synopsis.size(), ' ') + line.description;
}

}  // namespace

UsageTable usageTable() {
  std::vector<UsageLine> commands = {
      {"status", "Disk total, used, free and purgeable space"},
      {"scan [path] [--top N] [--depth D]", "Largest items in a folder (default ~, top 20, depth 1)"},
      {"junk [--items]", "Smart Clean categories and their sizes"},
      {"clean --safe [--dry-run] [--yes]", "Delete " + platform::facilityNames().cleanupKinds + " (never the Trash)"},
      {"trash [list]", "Items in the Trash with size and date deleted"},
      {"trash empty [--dry-run] [--yes]", "Permanently delete everything in the Trash"},
      {"history [--limit N]", "What Orvane removed (default last 20)"},
  };
  // Screens follow the fixed commands in the first group, in the order providers() yields them.
  for (const auto& [word, loader] : providers())
    commands.push_back({word, "Developer screen; --selected shows only pre-selected items"});
  return {
      .program = "Orvane",
      .summary = "disk cleanup for developers",
      .synopsis = "orvane <command> [options]",
      .groups = {commands,
                 {{"<screen> clean --selected [--dry-run] [--yes]", "Run the action of every pre-selected item"},
                  {"help", "Show this help"},
                  {"version", "Show the version (also --version)"}}},
      .notes = {"Every command accepts --json (sizes in bytes). Destructive commands only print",
                "what they would do unless --yes is given; --dry-run never deletes anything."},
  };
}

std::string usageText(const UsageTable& table) {
  std::vector<std::string> groups;
  for (const auto& group : table.groups) {
    std::vector<std::string> lines;
    for (const auto& line : group) lines.push_back(usageLine(line));
    groups.push_back(joined(lines, "\n"));
  }
  // The full stop after the summary is added here, which is why summary is stored without one.
  return table.program + ": " + table.summary + ".\n\nusage: " + table.synopsis + "\n\n" + joined(groups, "\n\n") +
         "\n\n" + joined(table.notes, "\n");
}

std::string usage() { return usageText(usageTable()); }

}  // namespace orvane::CLI
