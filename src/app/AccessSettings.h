#pragma once

#include <QString>

class QWidget;

namespace orvane {

// The System Settings page that lists the apps with full access to the disk. Linux has no such
// page: opening it opens nothing and says, in a message on `parent`, what to check about the
// folder the access probe reads.
inline constexpr const char* fullDiskAccessSettings =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

void openAccessSettings(QWidget* parent);

// The access the probe stands for, named as this system calls it ("access to the folder"), in
// the texts that speak of it: "Turn on <name>" and "<Name> is on" or "… is off".
QString accessName();
QString turnOnAccess();
QString accessState(bool on);

}  // namespace orvane
