#include "cli/CLI.h"
#include "core/Demo.h"

namespace orvane::CLI {

// The windows show samples in demonstration mode while the command line lists the real disk, so
// a confirmed clean would delete real files behind a demonstration: it is refused before any
// listing starts. Plans and dry runs still work, since they change nothing.
bool refusedInDemo(const Args& args, const std::string& verb) {
  if (!Demo::on() || !args.has("yes") || args.has("dry-run")) return false;
  printError("orvane: " + Demo::refusal() + " Nothing was deleted; unset ORVANE_DEMO to " + verb + ".");
  return true;
}

}  // namespace orvane::CLI
