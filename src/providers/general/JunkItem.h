#pragma once

#include <optional>
#include <string>

#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane {

// One measured path of a Smart Clean category: what it takes on the disk, as du counts it, and
// what removing it frees (a hard link elsewhere keeps its file's blocks).
struct JunkItem {
  std::string path;  // absolute
  ByteCount size = 0;
  ByteCount freeable = 0;
  bool selected = false;
  // What the path held when it was listed (absent: nothing): a delete takes only that.
  std::optional<platform::Identity> listed;
};

}  // namespace orvane
