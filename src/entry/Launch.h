#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::Launch {

// The autostart entry starts the application with this first word; it tells a login launch
// (start quietly in the tray) from a launch by the user. No command is named so and the command
// line's options follow a command, so as the first word, exactly, it is the application's.
inline constexpr std::string_view loginArgument = "--login";

// The first word of autostart entries that earlier versions wrote; still a login launch, so those
// entries keep working until the setting is next saved and rewrites them.
inline constexpr std::string_view olderLoginArgument = "-AppleLaunchedAsLoginItem";

// The desktop starts the application with no words, with the login argument, or with a first word
// of its own (a process serial number, a Cocoa default, an Apple language or locale setting); any
// other first word is a command. Only the first word is looked at, case-sensitively.
bool isApplicationLaunch(const std::vector<std::string>& words);

// Whether the first word is the login argument, or the one earlier entries pass.
bool isLoginLaunch(const std::vector<std::string>& words);

// The values of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM (null when unset).
struct DisplayEnvironment {
  const char* display = nullptr;
  const char* waylandDisplay = nullptr;
  const char* qtPlatform = nullptr;
};
DisplayEnvironment displayEnvironment();

// Qt aborts the process when it finds no display to open; with nothing to connect to and no
// platform chosen, the application is not started at all. An empty value counts as unset.
bool hasDisplay(const DisplayEnvironment& environment);

// The desktop face's library file.
inline constexpr std::string_view faceFile = "orvane-desktop.so";

// Where the executable at `executable` (its resolved path) looks for the desktop face, in order:
// beside itself, as a build folder has it, then in the private library folder of the tree it was
// installed into (<prefix>/bin/orvane opens <prefix>/lib/orvane/orvane-desktop.so).
std::vector<std::string> faceCandidates(const std::string& executable);

}  // namespace orvane::Launch
