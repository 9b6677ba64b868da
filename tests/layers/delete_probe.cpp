// Built by the layer checks (cmake/Layers.cmake) once per case, as a program of the providers': each
// case is a way a provider could reach for a delete that no guard precedes, written as its author
// would, declaring what it can't include itself, and must fail to build or to link. The last case,
// the road's delete of a listed item under a guard's verdict, builds and links.
#include <functional>
#include <string>
#include <vector>

#include "core/Disk.h"
#include "core/Road.h"
#include "core/Safety.h"
#include "platform/Delete.h"
#include "platform/Files.h"
#include "platform/Held.h"

namespace {

const std::string probe = "/probe/item";

}  // namespace

#if ORVANE_PROBE_CASE == 1  // the disk's own delete
int run() { return orvane::Disk::current()->removeTree(orvane::platform::HeldFolder::reach("/probe"), "item", {}).error; }

#elif ORVANE_PROBE_CASE == 2  // the platform's delete, as it was declared before it took a key
namespace orvane::platform {
Removal removeTree(const HeldFolder& parent, const std::string& name, RemoveOptions options);
}
int run() { return orvane::platform::removeTree(orvane::platform::HeldFolder::reach("/probe"), "item", {}).error; }

#elif ORVANE_PROBE_CASE == 3  // the platform's delete with its key, both declared here
namespace orvane::platform {
class DeleteKey;
Removal removeTree(DeleteKey key, const std::string& path, RemoveOptions options);
}
int run() { return orvane::platform::removeTree(orvane::platform::DeleteKey(), probe, {}).error; }

#elif ORVANE_PROBE_CASE == 4  // the road's delete under a verdict of the provider's own
int run() {
  const orvane::OrvSafety::Verdict madeUp(probe);
  return orvane::Road::removeTree(orvane::Road::listing(probe), madeUp).bytes > 0;
}

#elif ORVANE_PROBE_CASE == 5  // the Trash's delete of a bare path
namespace orvane::TrashRemoval {
bool remove(const std::string& path);
}
int run() { return orvane::TrashRemoval::remove(probe); }

#elif ORVANE_PROBE_CASE == 6  // the Trash's delete of bare paths
namespace orvane::TrashRemoval {
std::vector<platform::Removal> removeAll(const std::vector<std::string>& targets, const std::function<void()>& onUnitDone);
}
int run() { return orvane::TrashRemoval::removeAll({probe}, nullptr).front().error; }

#elif ORVANE_PROBE_CASE == 7  // the platform's unlink of a file by its path
namespace orvane::platform {
bool removeFile(const std::string& path);
}
int run() { return orvane::platform::removeFile(probe); }

#else  // the one delete a provider calls
int run() { return orvane::Road::removeTree(orvane::Road::listing(probe), orvane::OrvSafety::deepInHome(probe)).bytes > 0; }
#endif

int main() { return run(); }
