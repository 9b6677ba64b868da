#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CLI.h"
#include "core/MainQueue.h"
#include "core/Safety.h"
#include "demo/DemoData.h"
#include "entry/Launch.h"

#ifdef ORVANE_EAGER_FACE
extern "C" int orvane_desktop_main(int argc, char** argv);
#endif

namespace {

using DesktopMain = int (*)(int, char**);

// The executable's own path with every link resolved, so an installed tree reached through a
// link on PATH still finds its face.
std::string executablePath() {
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return "./orvane";
  path.resize(static_cast<std::size_t>(length));
  return path;
}

// The desktop face is a library beside the executable (a build folder) or in the install's
// private library folder, so that the command line never pays for loading Qt.
int runDesktop(int argc, char** argv) {
#ifdef ORVANE_EAGER_FACE
  return orvane_desktop_main(argc, argv);
#else
  const std::vector<std::string> places = orvane::Launch::faceCandidates(executablePath());
  for (const std::string& library : places) {
    if (access(library.c_str(), F_OK) != 0) continue;
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<DesktopMain>(dlsym(handle, "orvane_desktop_main")) : nullptr;
    if (!entry) {
      const char* why = dlerror();
      std::fprintf(stderr, "orvane: the desktop application could not be loaded (%s); run 'orvane help' for the command line.\n",
                   orvane::escapeControl(why ? why : "no reason given").c_str());
      return 1;
    }
    return entry(argc, argv);
  }
  std::fprintf(stderr, "orvane: the desktop application is missing: neither %s nor %s exists; run 'orvane help' for the command line.\n",
               orvane::escapeControl(places[0]).c_str(), orvane::escapeControl(places[1]).c_str());
  return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  // Core and the providers find the demonstration samples only once they are handed down (the
  // desktop face hands them to its own copy of the layers).
  orvane::DemoData::install();
  // The roots every removal is reached through (the home folder, the XDG base folders, the
  // project roots) are the ones as they resolve now, at start.
  orvane::OrvSettings::resolveRootsAtStart();
  if (!orvane::Launch::isApplicationLaunch(words)) {
    // The command line has no event loop: work meant for the main thread runs where it is posted.
    orvane::MainQueue::setMode(orvane::MainQueue::Mode::inlined);
    return orvane::CLI::run(words);
  }
  if (!orvane::Launch::hasDisplay(orvane::Launch::displayEnvironment())) {
    std::fprintf(stderr, "orvane: no display to open the desktop application on (DISPLAY and WAYLAND_DISPLAY are unset); "
                         "the command line works without one.\n\n%s\n",
                 orvane::CLI::usage().c_str());
    return 2;
  }
  return runDesktop(argc, argv);
}
