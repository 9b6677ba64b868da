#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Types.h"

// The desktop application's settings, kept in the one settings file that the command line and
// the core share (platform::Settings). Values the user set sit over registered defaults, which
// live in memory only and are never written.
namespace orvane::Prefs {

namespace Key {
inline constexpr const char* menuBarEnabled = "menuBarEnabled";
inline constexpr const char* menuBarShowsFree = "menuBarShowsFree";
inline constexpr const char* lowSpaceAlert = "lowSpaceAlert";
inline constexpr const char* lowSpaceGB = "lowSpaceGB";
inline constexpr const char* lastLowSpaceAlert = "lastLowSpaceAlert";
inline constexpr const char* ruleIntervalDays = "ruleIntervalDays";
inline constexpr const char* ruleProjectLeftoverDays = "ruleProjectLeftoverDays";
inline constexpr const char* ruleSmartClean = "ruleSmartClean";
inline constexpr const char* ruleDerivedData = "ruleDerivedData";
inline constexpr const char* ruleProjectLeftovers = "ruleProjectLeftovers";
inline constexpr const char* ruleMergedWorktrees = "ruleMergedWorktrees";
inline constexpr const char* lastRuleRun = "lastRuleRun";
inline constexpr const char* onboarded = "onboarded";
}  // namespace Key

enum class Type { boolean, integer, date };

// One settings key of the application. `fallback` is what a control bound to the key shows while
// nothing is stored; `registered` tells whether registerDefaults() puts it in the store.
struct KeyInfo {
  std::string name;
  Type type = Type::boolean;
  nlohmann::json fallback;  // null for dates: the distant past
  bool registered = false;
};

// Every key of the application, in table order.
const std::vector<KeyInfo>& keys();

// Registers the six defaults (menuBarEnabled, menuBarShowsFree, lowSpaceAlert true; lowSpaceGB 20;
// ruleIntervalDays 7; ruleProjectLeftoverDays 60) in one call. A value the user set wins; calling
// it again changes nothing.
void registerDefaults();

bool boolValue(const std::string& key);       // false when unset and unregistered
long long intValue(const std::string& key);   // 0 when unset and unregistered
void setBool(const std::string& key, bool value);
void setInt(const std::string& key, long long value);

// Absent (the distant past) when nothing is stored or the value is not a date.
std::optional<TimePoint> date(const std::string& key);
void setDate(const std::string& key, TimePoint value);

// Whether this system offers the automatic-cleanup rule: DerivedData is Xcode's, and Xcode exists
// only on a Mac. The settings window shows only the rules offered.
bool ruleOffered(const std::string& key);
// Whether the rule is on: offered, and switched on. A rule the window doesn't show is off whatever
// the settings file holds (an earlier build, a hand edit), for Run Now and the scheduler alike.
bool ruleOn(const std::string& key);
// Whether any automatic-cleanup rule is on; read afresh on every call.
bool anyRuleOn();

}  // namespace orvane::Prefs
