/*
 * Checks a trashed item's recorded name and folder, so that putting it back can't reach outside
 * the place the record names.
 */
#include "providers/general/PutBack.h"

#include "platform/Paths.h"

namespace orvane::PutBackCheck {

bool validName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool validLocation(const std::string& location) {
  return location.find('\0') == std::string::npos && !platform::hasDotComponent(location);
}

}  // namespace orvane::PutBackCheck
