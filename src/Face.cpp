#include "app/OrvaneApp.h"

// The one symbol of the desktop library that the process entry looks up.
extern "C" __attribute__((visibility("default"))) int orvane_desktop_main(int argc, char** argv) {
  return orvane::run(argc, argv);
}
