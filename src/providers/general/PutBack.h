#pragma once

#include <optional>
#include <string>

#include "platform/Types.h"

namespace orvane {

// Where a trashed item came from, as the program that trashed it recorded it.
struct PutBack {
  // The folder it was moved from, relative to its volume's root (a leading "/" and a trailing "/"
  // are both accepted); absent when no usable record was read.
  std::optional<std::string> location;
  // The name it had there, when that differs from its name in the Trash or is recorded anyway.
  std::optional<std::string> name;
  // When it was trashed, where the record says (freedesktop .trashinfo only).
  std::optional<TimePoint> deleted;
};

namespace PutBackCheck {
// A name of one entry: not empty, not "." or "..", no "/" and no NUL.
bool validName(const std::string& name);
// A folder below a volume's root: no NUL and no "." or ".." component, so it can't climb out.
bool validLocation(const std::string& location);
}  // namespace PutBackCheck

}  // namespace orvane
