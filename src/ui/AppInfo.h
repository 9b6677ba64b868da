#pragma once

#include <string>

namespace orvane {

// "Orvane <version> (<build>)", as the sidebar footer shows it.
std::string versionLine();

// The reverse-DNS name that the menu entry, the icon, the metadata and the autostart entry are
// installed under, and that the running application gives as its desktop file name.
std::string applicationId();

}  // namespace orvane
