#pragma once

#include <optional>
#include <string>

#include "platform/Types.h"

namespace orvane::platform {

struct FileDates {
  TimePoint accessed;
  TimePoint modified;
  TimePoint changed;
  std::optional<TimePoint> born;  // where the file system reports it
};

// Dates of the path itself (a final link is not followed); whole seconds.
std::optional<FileDates> fileDates(const std::string& path);

// The modification time of what `path` leads to, a final link followed (a marker or a settings
// file may be a link to the one that counts); whole seconds.
std::optional<TimePoint> modifiedTime(const std::string& path);

// When the file arrived where it is: its birth time where the file system records one, else its
// change time. Not the modification time, which a download keeps from the server (wget,
// curl -R) and an archive keeps from its packer.
TimePoint dateAdded(const FileDates& dates);

// When the user last used a file: the later of its access and modification times (Linux keeps
// no separate "last opened" record). A folder's access time only says that someone listed it
// (every scan does), so a folder counts its modification time alone. A date in the future reads
// as now.
std::optional<TimePoint> lastUsed(const std::string& path);

}  // namespace orvane::platform
