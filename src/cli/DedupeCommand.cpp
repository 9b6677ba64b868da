#include "cli/CLI.h"
#include "providers/developer/Dedupe.h"

namespace orvane::CLI {

namespace {

bool sharesNow(const Args& args) {
  return !args.positional.empty() && args.positional.front() == "clean" && args.has("selected") && args.has("yes") &&
         !args.has("dry-run");
}

}  // namespace

// Every set the dedupe screen lists is selected, so a confirmed clean shares what its scan finds as
// it finds it, rather than after the scan's last read. It holds the cleanup lock from before the
// scan: what it shares while scanning is a cleanup like any other.
int dedupe(const Provider& loader, const Args& args) {
  if (!sharesNow(args)) return provider("dedupe", loader, args);
  if (refusedInDemo(args, "run the selected items")) return 1;
  auto lock = cleanupLockOrRefusal();
  if (!lock) return 1;
  Dedupe::SharingRun run;
  busy("Sharing duplicate files…", args.has("json"), nullptr, [&] { run = Dedupe::cleanWhileScanning(); });
  return reportClean("dedupe", run.items, run.result, run.note, args);
}

}  // namespace orvane::CLI
