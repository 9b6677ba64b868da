#pragma once

#include <string>

#include "cli/Usage.h"

namespace orvane::CLI {

// The usage as the manual page orvane(1), in roff; `version` and `date` (YYYY-MM-DD) go into its
// title line.
std::string manualPage(const UsageTable& table, const std::string& version, const std::string& date);

// A text as roff prints it: a backslash escaped, a hyphen that starts an option a minus sign (so
// the option can be copied from the page and pasted), a text that would start with a control
// character guarded.
std::string roffText(const std::string& text);

}  // namespace orvane::CLI
