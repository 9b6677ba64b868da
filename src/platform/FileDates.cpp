/*
 * Reads a path's access, modification, change and birth times, one statx per call, cut to whole
 * seconds. fileDates and lastUsed stat the path itself, while modifiedTime follows a final link.
 * dateAdded prefers the birth time, and lastUsed never returns a time later than now.
 */
#include "platform/FileDates.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace orvane::platform {

namespace {

// Only tv_sec is kept, so a stamp at 12.9 s reads as 12 s.
TimePoint wholeSeconds(const struct statx_timestamp& stamp) {
  return TimePoint(std::chrono::seconds(stamp.tv_sec));
}

// One statx gives the dates and the type (a final link is not followed, unless `following`).
std::optional<struct statx> datesOf(const std::string& path, bool following = false) {
  struct statx sx;
  unsigned mask = STATX_TYPE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;
  if (::statx(AT_FDCWD, path.c_str(), following ? 0 : AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return std::nullopt;
  return sx;
}

}  // namespace

std::optional<FileDates> fileDates(const std::string& path) {
  auto sx = datesOf(path);
  if (!sx) return std::nullopt;
  FileDates dates{wholeSeconds(sx->stx_atime), wholeSeconds(sx->stx_mtime), wholeSeconds(sx->stx_ctime), {}};
  // statx clears STATX_BTIME in the returned mask where the file system keeps no birth time, so
  // born stays absent there.
  if (sx->stx_mask & STATX_BTIME) dates.born = wholeSeconds(sx->stx_btime);
  return dates;
}

std::optional<TimePoint> modifiedTime(const std::string& path) {
  auto sx = datesOf(path, true);
  if (!sx) return std::nullopt;
  return wholeSeconds(sx->stx_mtime);
}

TimePoint dateAdded(const FileDates& dates) { return dates.born.value_or(dates.changed); }

std::optional<TimePoint> lastUsed(const std::string& path) {
  auto sx = datesOf(path);
  if (!sx) return std::nullopt;
  TimePoint modified = wholeSeconds(sx->stx_mtime);
  TimePoint used = S_ISDIR(sx->stx_mode) ? modified : std::max(wholeSeconds(sx->stx_atime), modified);
  // Now is cut to whole seconds like the stamps, so an access time an hour ahead reads as this
  // second.
  return std::min(used, TimePoint(std::chrono::time_point_cast<std::chrono::seconds>(Clock::now())));
}

}  // namespace orvane::platform
