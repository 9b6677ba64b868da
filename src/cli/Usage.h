#pragma once

#include <string>
#include <vector>

namespace orvane::CLI {

// One line of the usage: what is typed, and what it does.
struct UsageLine {
  std::string synopsis;     // "scan [path] [--top N] [--depth D]"
  std::string description;  // "Largest items in a folder (default ~, top 20, depth 1)"
};

// What `orvane help` says, as values: the help text and the manual page are both laid out from
// it, so neither is read back from the other.
struct UsageTable {
  std::string program;   // "Orvane"
  std::string summary;   // "disk cleanup for developers", without a closing full stop
  std::string synopsis;  // "orvane <command> [options]"
  std::vector<std::vector<UsageLine>> groups;  // a blank line between two groups
  std::vector<std::string> notes;              // the closing paragraph, line by line
};

// The commands this build knows, the screens' among them.
UsageTable usageTable();

// The table as `orvane help` prints it: each description from column 36, on a line of its own
// below a synopsis too long for that column.
std::string usageText(const UsageTable& table);

}  // namespace orvane::CLI
