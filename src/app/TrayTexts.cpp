/*
 * Formats the tray icon's and panel's strings from plain values, so no window is needed to test
 * them.
 */
#include "app/TrayTexts.h"

#include <charconv>

#include "platform/Format.h"
#include "platform/Names.h"
#include "platform/Text.h"

namespace orvane::TrayTexts {

std::string shortFree(ByteCount free) {
  const double gigabytes = static_cast<double>(free) / 1e9;
  // Whole gigabytes are truncated: 250.9e9 bytes gives "250 GB".
  if (gigabytes >= 100) return std::to_string(static_cast<long long>(gigabytes)) + " GB";
  // printf's rounding, with a point whatever the process's locale says.
  char text[32];
  // One decimal place, rounded: 12,345,678,901 bytes gives "12.3 GB", and 99.96e9 gives "100.0
  // GB".
  auto end = std::to_chars(text, text + sizeof text, gigabytes, std::chars_format::fixed, 1).ptr;
  return std::string(text, end) + " GB";
}

std::string toolTip(bool showFree, ByteCount free) {
  return showFree ? "Orvane — " + shortFree(free) + " free" : "Orvane";
}

std::string quickCleanTitle(bool working, std::optional<ByteCount> quick) {
  if (working) return "Cleaning…";
  return "Clean " + (quick ? byteFormatter(*quick) : std::string("…"));
}

// A measurement of 0 bytes disables the button, as does no measurement at all.
bool quickCleanEnabled(bool working, std::optional<ByteCount> quick) { return !working && quick && *quick > 0; }

std::string quickClean() { return "Quick Clean"; }

std::string quickCleanCaption() {
  return capitalized(platform::facilityNames().cleanupKinds) + ". Everything here is rebuilt automatically.";
}

std::string openMain() { return "Open Orvane"; }
std::string settings() { return "Settings…"; }
std::string quit() { return "Quit Orvane"; }

}  // namespace orvane::TrayTexts
