#pragma once

#include <optional>
#include <string>

#include "platform/Types.h"

// The texts of the tray icon and its panel, decided without a window.
namespace orvane::TrayTexts {

// The free space as the label shows it: whole gigabytes from 100 GB up ("250 GB"), below that one
// decimal place ("99.9 GB", "0.0 GB"); a gigabyte is 1,000,000,000 bytes.
std::string shortFree(ByteCount free);

// The icon's tooltip, which stands for the label beside the icon: the free space only when shown.
std::string toolTip(bool showFree, ByteCount free);

// The Quick Clean button: "Cleaning…" while working, else "Clean " and the size, or "…" before
// the first measurement. Enabled only when not working and something was measured above 0.
std::string quickCleanTitle(bool working, std::optional<ByteCount> quick);
bool quickCleanEnabled(bool working, std::optional<ByteCount> quick);

// The panel's block title and caption, and the entries the panel and the icon's menu share.
std::string quickClean();
std::string quickCleanCaption();
std::string openMain();
std::string settings();
std::string quit();

}  // namespace orvane::TrayTexts
