#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {

std::string homeDir();            // $HOME (normalised, when absolute), else the password database
std::string appSupportDir();      // $XDG_DATA_HOME/Orvane, default ~/.local/share/Orvane (created)
std::string configDir();          // $XDG_CONFIG_HOME/Orvane, default ~/.config/Orvane (created)
std::string cacheHome();          // $XDG_CACHE_HOME, default ~/.cache
std::string dataHome();           // $XDG_DATA_HOME, default ~/.local/share
std::string configHome();         // $XDG_CONFIG_HOME, default ~/.config
std::string stateHome();          // $XDG_STATE_HOME, default ~/.local/state

// A path read from the environment in its plain form: doubled and trailing slashes and "."
// components dropped ("/home/me//" gives /home/me). Absent when empty or not absolute.
std::optional<std::string> environmentPath(const std::string& value);

// A folder that a tool's environment variable names (HF_HOME, OLLAMA_MODELS, GRADLE_USER_HOME …)
// is outside input: used only when it is absolute (a leading "~" meaning `home`) and is not "/",
// the home folder or a folder above it, also after links are resolved. Absent otherwise, so the
// caller falls back to the tool's default as for an unset variable.
std::optional<std::string> environmentFolder(const std::string& value, const std::string& home);

// Expands a leading "~", drops "." components and doubled slashes, resolves ".." where it can.
std::string standardizePath(const std::string& path);
std::vector<std::string> splitPath(const std::string& path);  // non-empty components
// Whether any component is exactly "." or ".." (the guards refuse them rather than resolve them).
bool hasDotComponent(const std::string& path);
std::string lastComponent(const std::string& path);
std::string parentPath(const std::string& path);
// The lower-cased text after the last dot of a name: "" where there is none, and where the dot
// leads the name (.bashrc, .iso: a hidden file's name, not a kind).
std::string lowerExtension(const std::string& name);
std::string joinPath(const std::string& folder, const std::string& name);
// Whether `path` lies below `folder` (not the folder itself), compared name by name as written:
// "/a/bc" is not inside "/a/b"; everything absolute but "/" is inside "/".
bool isInside(const std::string& path, const std::string& folder);
// A path as the user reads it: "~" and the rest when it lies below `home` (begins with it and
// "/"), else as it is, the home folder itself included.
std::string tildeForm(const std::string& path, const std::string& home);
// As tildeForm, except that the home folder itself shows as "~".
std::string displayPath(const std::string& path, const std::string& home);

// The absolute path with every link and "." or ".." resolved (realpath); absent when it doesn't exist.
std::optional<std::string> resolvedPath(const std::string& path);

bool exists(const std::string& path);          // follows links (a dangling link does not exist)
bool lexists(const std::string& path);         // does not follow links
bool isDirectory(const std::string& path);     // follows links
bool isRegularFile(const std::string& path);   // does not follow links: a link to a file is none
bool isFolderItself(const std::string& path);  // does not follow links: a link to a folder is none
bool isExecutableFile(const std::string& path);

}  // namespace orvane::platform
