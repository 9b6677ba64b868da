/*
 * Reports the application id and version line from build-time macros.
 */
#include "ui/AppInfo.h"

namespace orvane {

std::string applicationId() { return ORVANE_APP_ID; }

std::string versionLine() { return std::string("Orvane ") + ORVANE_VERSION + " (" + ORVANE_BUILD + ")"; }

}  // namespace orvane
