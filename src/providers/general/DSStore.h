#pragma once

#include <map>
#include <set>
#include <string>

#include "providers/general/PutBack.h"

namespace orvane::DSStore {

// Reads the put-back records ("ptbL" folder, "ptbN" name) of the entries named in `names` out of
// the bytes of a .DS_Store file. The file comes from any machine, so it's scanned for the record
// shape rather than parsed, every length is checked against the buffer, and a value that could
// lead outside the volume ("..", NUL, a "/" inside a name) is dropped. Keys are the names as
// given; a name stored decomposed matches its precomposed listing.
std::map<std::string, PutBack> putBackRecords(const std::string& bytes, const std::set<std::string>& names);

// The same, read from <dir>/.DS_Store; empty when the file can't be read.
std::map<std::string, PutBack> putBackInfo(const std::string& dir, const std::set<std::string>& names);

}  // namespace orvane::DSStore
