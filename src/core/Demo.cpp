#include "core/Demo.h"

#include <cstdlib>

namespace orvane::Demo {

bool on() {
  static const bool value = std::getenv("ORVANE_DEMO") != nullptr;
  return value;
}

}  // namespace orvane::Demo
