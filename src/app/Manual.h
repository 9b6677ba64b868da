#pragma once

#include <functional>

class QUrl;
class QWidget;

namespace orvane {

// Help's manual: the man page the package installs, opened through the desktop's handler of
// man: addresses (a help browser such as yelp or KDE's help centre). Where no handler takes it,
// a message says how to read it in a terminal rather than nothing happening.
void openManual(QWidget* parent);

// For tests: what opens an address instead of the desktop (QDesktopServices::openUrl); absent
// restores it.
void setAddressOpener(std::function<bool(const QUrl&)> opener);

}  // namespace orvane
