/*
 * Each address is a macro that the build defines from its CMake setting.
 */
#include "app/Addresses.h"

namespace orvane {

Addresses Addresses::built() {
  return {.support = ORVANE_SUPPORT_ADDRESS, .guides = ORVANE_GUIDES_URL, .updateFeed = ORVANE_UPDATE_FEED_URL};
}

}  // namespace orvane
