#include "cli/CLI.h"

namespace orvane::CLI {

int scan(const Args&) { throw std::runtime_error("the scan command is not part of this build yet"); }

}  // namespace orvane::CLI
