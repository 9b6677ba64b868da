#pragma once

#include <optional>
#include <string>

#include "platform/Types.h"

namespace orvane::TrashInfo {

// One freedesktop.org .trashinfo record, as any program (Orvane, a file manager, `gio trash`)
// writes it.
struct Record {
  std::optional<std::string> path;     // percent-decoded "Path": absolute, or relative to the volume
  std::optional<TimePoint> deleted;    // "DeletionDate", local time
};

// Reads the "[Trash Info]" group. A Path with a bad escape, an escaped NUL or no text is dropped;
// a DeletionDate that isn't "YYYY-MM-DDThh:mm:ss" is dropped. Never fails as a whole.
Record parse(const std::string& text);

// RFC 2396 unescaping of "%XX"; absent when an escape is broken or yields a NUL byte.
std::optional<std::string> percentDecode(const std::string& text);

// "YYYY-MM-DDThh:mm:ss" in local time.
std::optional<TimePoint> parseLocalDate(const std::string& text);

}  // namespace orvane::TrashInfo
