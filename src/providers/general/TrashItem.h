#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane {

// One entry of a Trash folder; identified by its path, and by its identity as listed.
struct TrashItem {
  std::string path;                  // inside its Trash folder
  std::string name;                  // the name it had where it came from, when recorded; else as listed
  bool isDir = false;                // a real directory; symbolic links are not
  std::optional<TimePoint> trashed;  // date deleted
  std::optional<std::string> origin; // absolute path it was moved from
  std::optional<ByteCount> size;     // absent for a folder until measured
  std::optional<ByteCount> freeable; // 0 for a file with other hard links
  bool sample = false;               // a demonstration sample: its path is made up, nothing is on disk
  // What was under `path` when it was listed: the file manager gives a newer item the same Trash
  // name once the first is gone, and ext4 may give it the same inode too, so an action checks the
  // whole identity (birth time included) before it touches anything there.
  platform::Identity identity;

  bool operator==(const TrashItem&) const = default;
};

}  // namespace orvane
