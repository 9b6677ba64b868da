#pragma once

#include <functional>
#include <string>

#include <QString>

namespace orvane::Reveal {

// Shows the item selected in the desktop's file manager (org.freedesktop.FileManager1 over the
// session bus), else opens the folder that holds it. Returns at once: the bus call is not waited for.
void inFileManager(const std::string& path);

// The menu entry that does it, named after the file manager as this system calls it; every screen
// that reveals an item names it with this.
QString entryTitle();

// Tests replace what revealing does; an empty function restores the file manager.
void setHandler(std::function<void(const std::string&)> handler);

}  // namespace orvane::Reveal
