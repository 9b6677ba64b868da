#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orvane::platform {

// The user's settings: one JSON file ($XDG_CONFIG_HOME/Orvane/settings.json) of typed values,
// over registered defaults kept in memory only. Every write re-reads the file under a flock and
// replaces it atomically, so the command line and the app never lose each other's writes.
class Settings {
 public:
  static Settings& shared();

  std::optional<nlohmann::json> value(const std::string& key) const;  // set value, else default
  void set(const std::string& key, const nlohmann::json& value);
  void remove(const std::string& key);
  void registerDefaults(const std::map<std::string, nlohmann::json>& defaults);

  bool boolValue(const std::string& key) const;   // false when unset or not a Boolean
  long long intValue(const std::string& key) const;  // 0 when unset or not a number

  std::string path() const;

 private:
  std::map<std::string, nlohmann::json> defaults_;
};

}  // namespace orvane::platform
