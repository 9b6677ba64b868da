#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/Signal.h"
#include "platform/Types.h"

namespace orvane {

namespace ScanCache {

struct Entry {
  ByteCount bytes = 0;
  long items = 0;
  TimePoint date;
  // Of `bytes`, what lies in the Trash, which the Trash's own entry counts as well: what a saved
  // scan adds up across screens counts it once, as the screens' items counted by path do.
  ByteCount inTrash = 0;
};

std::map<std::string, Entry> all();
void save(const std::string& key, ByteCount bytes, long items, ByteCount inTrash = 0);

// `OrvaneScanCacheChanged`: observers run synchronously on the saving thread, while the
// connection lives.
Connection observe(std::function<void()> observer);

}  // namespace ScanCache

}  // namespace orvane
