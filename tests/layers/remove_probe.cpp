// Built by the layer checks (cmake/Layers.cmake) once per layer, as part of that layer's library:
// every header a file above the core could reach for to delete, and a call of the platform's
// delete, which only the core may make.
#include "core/Disk.h"
#include "core/Road.h"
#include "platform/Delete.h"
#include "platform/Held.h"
#ifdef ORVANE_PROBE_UNGUARDED
#include "unguarded/RemoveTree.h"
#endif

#ifdef ORVANE_PROBE_UNGUARDED
int removeProbe() { return orvane::platform::removeTree(orvane::platform::DeleteKey(), std::string("probe")).error; }
#else
int removeProbe() { return orvane::platform::removeTree(std::string("probe")).error; }
#endif
