#include "providers/general/Rules.h"

namespace orvane::Rules {

const std::set<std::string>& safeCategories() {
  static const std::set<std::string> safe = {"caches", "appcaches", "logs", "xcode", "dev"};
  return safe;
}

}  // namespace orvane::Rules
