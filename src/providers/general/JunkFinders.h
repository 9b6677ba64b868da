#pragma once

#include <functional>
#include <string>
#include <vector>

#include "providers/general/JunkCategory.h"

// The listing steps the Smart Clean finders are made of. Every function takes the home folder it
// was bound to, so a finder called later lists the same folders again.
namespace orvane::JunkFinders {

// A leading "~" replaced by the home folder; any other path unchanged.
std::string expand(const std::string& path, const std::string& home);

// "<folder>/<name>" for each entry of the folder but ".DS_Store" that the filter keeps, in listing
// order; nothing when the folder can't be listed.
std::vector<std::string> kids(const std::string& folder, const std::string& home,
                              const std::function<bool(const std::string&)>& keep = nullptr);

// The paths of the list that exist, in list order.
std::vector<std::string> existing(const std::vector<std::string>& paths, const std::string& home);

// Cache folders one to four levels below ~/Library/Application Support, each returned whole.
std::vector<std::string> appCaches(const std::string& home);

FinderResult xcode(const std::string& home);
FinderResult developer(const std::string& home);
FinderResult trash(const std::string& home);
FinderResult installers(const std::string& home);

}  // namespace orvane::JunkFinders
