#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane {

namespace OrvSettings {
// Project roots from the settings key `projectRoots`; the home folder when the key is absent.
std::vector<std::string> roots();
void setRoots(const std::vector<std::string>& roots);
}  // namespace OrvSettings

namespace OrvSafety {
// The removal guard: inside the home folder or a project root, at least two components below it,
// no "." or ".." component, and no ".git" entry directly inside.
bool canRemove(const std::string& path);
// The base (home folder or root) under which canRemove accepted the path; absent when refused.
std::optional<std::string> acceptingBase(const std::string& path);
}  // namespace OrvSafety

// Moves a path to the Trash; true when nothing is left at the path. No guard of its own: it serves
// what the user picked by hand (a node of Darur Adur, an app to uninstall). Items a provider
// found go through OrvAction::trash, which applies the removal guard first.
bool moveToTrash(const std::string& path);

}  // namespace orvane
