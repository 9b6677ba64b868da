#pragma once

#include <optional>
#include <string>

#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane {

// One measured path of a Smart Clean category.
struct JunkItem {
  std::string path;  // absolute
  ByteCount size = 0;
  bool selected = false;
  // What the path held when it was listed (absent: nothing): a delete takes only that.
  std::optional<platform::Identity> listed;
};

}  // namespace orvane
