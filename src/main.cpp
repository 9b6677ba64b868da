#include <cstdio>
#include <string>
#include <vector>

#include "cli/CLI.h"
#include "core/MainQueue.h"
#include "demo/Demo.h"

namespace {

// The system launches the application with no words, or with a first word of its own
// (a process serial number, a Cocoa default, an Apple language or locale setting).
bool isApplicationLaunch(const std::vector<std::string>& words) {
  if (words.empty()) return true;
  for (const char* prefix : {"-psn", "-NS", "-Apple"})
    if (words.front().rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  // Core and the providers find the demonstration samples only once they are handed down.
  orvane::Demo::install();
  if (isApplicationLaunch(words)) {
    std::fputs("orvane: the desktop application is not part of this build; run 'orvane help' for the "
               "command line.\n",
               stderr);
    return 2;
  }
  // The command line has no event loop: work meant for the main thread runs where it is posted.
  orvane::MainQueue::setMode(orvane::MainQueue::Mode::inlined);
  return orvane::CLI::run(words);
}
