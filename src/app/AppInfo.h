#pragma once

#include <string>

namespace orvane {

// "Orvane <version> (<build>)", as the sidebar footer shows it.
std::string versionLine();
std::string shortVersion();

}  // namespace orvane
