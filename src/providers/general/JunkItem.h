#pragma once

#include <string>

#include "core/Types.h"

namespace orvane {

// One measured path of a Smart Clean category.
struct JunkItem {
  std::string path;  // absolute
  ByteCount size = 0;
  bool selected = false;
};

}  // namespace orvane
