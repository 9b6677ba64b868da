#pragma once

#include <string>

namespace orvane {

// The places on the web and the mail address a build points the user at, each a build setting
// (a CMake cache variable) and empty unless the build sets it. What is empty is not offered at all:
// no update check (menu entry, Updates tab, scheduled check) without a feed, no Contact Support
// and no address in Settings › Privacy without a support address, no Orvane Guides without a page.
struct Addresses {
  std::string support;     // ORVANE_SUPPORT_ADDRESS, a mail address
  std::string guides;      // ORVANE_GUIDES_URL
  std::string updateFeed;  // ORVANE_UPDATE_FEED_URL, the version feed the update check reads

  static Addresses built();  // as this build was configured
};

}  // namespace orvane
