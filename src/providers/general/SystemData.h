#pragma once

#include <optional>
#include <string>

#include "core/Model.h"

namespace orvane::SystemData {

// The fixed places the screen looks at; tests point them into a fixture.
struct Places {
  std::string tmutil = "/usr/bin/tmutil";
  std::string applications = "/Applications";
  std::string vm = "/private/var/vm";
};

ProviderResult load();
ProviderResult load(const Places& places);
// The note when none of the places holds anything.
inline constexpr const char* nothingFound = "Nothing large found in System Data.";

// The stamp inside "com.apple.TimeMachine.<stamp>.local", when the line is one and the stamp holds
// only ASCII digits and hyphens (the stamp becomes an argument of an administrator command).
std::optional<std::string> snapshotStamp(const std::string& line);

// Parses "yyyy-MM-dd-HHmmss" in the local time zone.
std::optional<TimePoint> parseStamp(const std::string& stamp);

}  // namespace orvane::SystemData
