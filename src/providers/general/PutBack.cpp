#include "providers/general/PutBack.h"

namespace orvane::PutBackCheck {

bool validName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool validLocation(const std::string& location) {
  if (location.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= location.size()) {
    std::size_t end = location.find('/', start);
    if (end == std::string::npos) end = location.size();
    std::string_view part(location.data() + start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace orvane::PutBackCheck
