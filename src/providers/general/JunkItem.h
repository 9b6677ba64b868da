#pragma once

#include <string>

#include "platform/Types.h"

namespace orvane {

// One measured path of a Smart Clean category.
struct JunkItem {
  std::string path;  // absolute
  ByteCount size = 0;
  bool selected = false;
};

}  // namespace orvane
