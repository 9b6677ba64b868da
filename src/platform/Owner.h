#pragma once

#include <string>

namespace orvane::platform {

// Whether the path itself (a final link not followed) belongs to the user Orvane runs for (the
// real user id); false when it can't be looked at. What someone else put in a folder both can
// write into is no word of the user's.
bool ownedByUser(const std::string& path);

}  // namespace orvane::platform
