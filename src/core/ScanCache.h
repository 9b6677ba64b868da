#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/Signal.h"
#include "core/Types.h"

namespace orvane {

namespace ScanCache {

struct Entry {
  ByteCount bytes = 0;
  long items = 0;
  TimePoint date;
};

std::map<std::string, Entry> all();
void save(const std::string& key, ByteCount bytes, long items);

// `OrvaneScanCacheChanged`: observers run synchronously on the saving thread, while the
// connection lives.
Connection observe(std::function<void()> observer);

}  // namespace ScanCache

}  // namespace orvane
