#pragma once

#include <optional>
#include <string>

#include "platform/Failure.h"

// One file of Orvane's in a folder of the user's (the login item's entry in the autostart folder),
// where anyone who plants a link in the entry's place, or in the folder's, must not get the write
// turned onto another file (a thesis in ~/Documents). The folder's parent is created as needed and
// trusted as named: a linked settings folder is the user's own choice. The folder itself must be
// a real folder (not a link) that the user owns, and it is created when missing; the entry, when
// there, a regular file.
namespace orvane::platform {

// Writes the entry whole: a new file beside it (never following a link), synced, then renamed over
// it, so a reader sees the old entry or the new one. Absent on success, else why not.
std::optional<Failure> writeFolderEntry(const std::string& folder, const std::string& name,
                                        const std::string& contents);

// Removes the entry; a link in its place goes itself, what it points at is never touched. Nothing
// to remove is no failure. Absent on success, else why not.
std::optional<Failure> removeFolderEntry(const std::string& folder, const std::string& name);

// The entry's text, read whole (of any length) when it is a regular file of one link in a real
// folder of the user's, opened without following a link and without waiting; absent otherwise.
std::optional<std::string> readFolderEntry(const std::string& folder, const std::string& name);

}  // namespace orvane::platform
