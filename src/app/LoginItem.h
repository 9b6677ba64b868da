#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Signal.h"
#include "platform/Failure.h"

// Starting Orvane at login: an XDG autostart entry whose Exec line starts the application with
// Launch::loginArgument, so that it comes up quietly in the tray.
namespace orvane::LoginItem {

// $XDG_CONFIG_HOME/autostart/<application id>.desktop
std::string entryPath();

// $XDG_CONFIG_HOME/autostart/orvane.desktop, the name earlier versions wrote: still read as the
// item being on, and removed by set(), so such a login item is never orphaned.
std::string olderEntryPath();

// An Exec value for the argument vector as freedesktop's desktop-entry rules read it: an argument
// with a reserved character is put in double quotes with `"`, `` ` ``, `$` and `\` escaped, `%`
// is doubled, and then the value is escaped as every string value is (`\` doubled, line breaks and
// tabs written as \n, \t, \r). Absent when an argument can't be written in a desktop entry (not
// UTF-8, or another control character).
std::optional<std::string> execLine(const std::vector<std::string>& argv);

// The whole entry for `program`; absent when its path can't be written in one.
std::optional<std::string> entryText(const std::string& program);

// The executable this process runs (the command line's binary, which opens the desktop face).
std::string currentProgram();

// Whether the session starts the entry, as freedesktop's autostart rules read its text: a
// [Desktop Entry] with an Exec, not Hidden=true, not X-GNOME-Autostart-enabled=false, and a
// TryExec, where there is one, naming a program that is there and may run.
bool startsAtLogin(const std::string& text);

// Whether the entry is in place and the session starts it: a regular file of one link in a real
// autostart folder of the user's, whose text startsAtLogin.
bool enabled();

// Told (on the main thread) after set() changed the entry, so every Settings window's box shows it.
Signal& changed();

// Writes the entry (whole, through a temporary file renamed over it) or removes it; absent on
// success, else why not. An autostart folder that is a link or someone else's, or an entry that is
// a link, is refused, never written through. The caller logs a failure and changes nothing else.
std::optional<Failure> set(bool on, const std::string& program = currentProgram());

// The one diagnostic line: "Orvane login item: " and the error, to the system log and stderr.
void logFailure(const Failure& failure);

}  // namespace orvane::LoginItem
