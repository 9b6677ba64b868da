/*
 * Reads and writes the application's settings through the shared platform::Settings store, with
 * keys() as the table of every key, its type and fallback. registerDefaults hands only the
 * registered fallbacks to the store; dates are stored as reference seconds and converted back on
 * reading. Automatic-cleanup rules are read through ruleOffered, so a rule the system doesn't
 * offer is off whatever is stored.
 */
#include "ui/Prefs.h"

#include <map>

#include "platform/Format.h"
#include "platform/Names.h"
#include "platform/Settings.h"

namespace orvane::Prefs {

namespace {

platform::Settings& store() { return platform::Settings::shared(); }

}  // namespace

const std::vector<KeyInfo>& keys() {
  // Date keys have a null fallback and rule switches false; neither is registered, so they read as
  // false or absent until the user sets them.
  static const std::vector<KeyInfo> table = {
      {Key::menuBarEnabled, Type::boolean, true, true},
      {Key::menuBarShowsFree, Type::boolean, true, true},
      {Key::lowSpaceAlert, Type::boolean, true, true},
      {Key::lowSpaceGB, Type::integer, 20, true},
      {Key::lastLowSpaceAlert, Type::date, nullptr, false},
      {Key::ruleIntervalDays, Type::integer, 7, true},
      {Key::ruleProjectLeftoverDays, Type::integer, 60, true},
      {Key::ruleSmartClean, Type::boolean, false, false},
      {Key::ruleDerivedData, Type::boolean, false, false},
      {Key::ruleProjectLeftovers, Type::boolean, false, false},
      {Key::ruleMergedWorktrees, Type::boolean, false, false},
      {Key::lastRuleRun, Type::date, nullptr, false},
      {Key::onboarded, Type::boolean, false, false},
  };
  return table;
}

void registerDefaults() {
  std::map<std::string, nlohmann::json> defaults;
  // Six of the thirteen keys are registered: three booleans at true, lowSpaceGB 20,
  // ruleIntervalDays 7 and ruleProjectLeftoverDays 60.
  for (const KeyInfo& key : keys())
    if (key.registered) defaults[key.name] = key.fallback;
  store().registerDefaults(defaults);
}

bool boolValue(const std::string& key) { return store().boolValue(key); }
long long intValue(const std::string& key) { return store().intValue(key); }
void setBool(const std::string& key, bool value) { store().set(key, value); }
void setInt(const std::string& key, long long value) { store().set(key, value); }

std::optional<TimePoint> date(const std::string& key) {
  auto stored = store().value(key);
  // Nothing stored gives absent; otherwise the stored value goes to dateFromReferenceSeconds and
  // its optional result is returned as it is.
  return stored ? platform::dateFromReferenceSeconds(*stored) : std::nullopt;
}

void setDate(const std::string& key, TimePoint value) { store().set(key, platform::referenceSeconds(value)); }

// Only ruleDerivedData depends on the system; every other key counts as offered.
bool ruleOffered(const std::string& key) { return key != Key::ruleDerivedData || platform::facilityNames().xcode; }

bool ruleOn(const std::string& key) { return ruleOffered(key) && boolValue(key); }

bool anyRuleOn() {
  // The four rule switches, each read from the store again by ruleOn; the first that is on ends
  // the search.
  for (const char* key : {Key::ruleSmartClean, Key::ruleDerivedData, Key::ruleProjectLeftovers, Key::ruleMergedWorktrees})
    if (ruleOn(key)) return true;
  return false;
}

}  // namespace orvane::Prefs
