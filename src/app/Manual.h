#pragma once

#include <string>

class QWidget;

namespace orvane {

// Help's manual: the man page the package installs, handed to the desktop's opener of addresses
// (xdg-open man:orvane), which passes it on to the help browser that takes man: addresses (yelp,
// KDE's help centre). The opener runs as a process of its own, off the window's thread, and its
// end tells whether the page opened: where it didn't (on a desktop with no such browser xdg-open
// exits 3; there may be no xdg-open at all), a message on `parent` says how to read the manual in a
// terminal, rather than nothing happening. QDesktopServices can't tell: it answers as soon as the
// opener has started. One opener runs at a time, and one such message shows: asked again while the
// opener runs, the message says the manual is on its way and how else to read it.
void openManual(QWidget* parent);

// For tests: the program run as the opener, with the address as its one argument, instead of
// xdg-open; empty restores it.
void setManualOpener(std::string program);

}  // namespace orvane
