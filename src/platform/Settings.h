#pragma once

#include <functional>
#include <map>
#include <mutex>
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
  // Changes the stored object in one step under the lock, so a change made from a value read
  // (one entry of a list removed) never drops what another process wrote meanwhile.
  void update(const std::function<void(nlohmann::json&)>& change);
  void registerDefaults(const std::map<std::string, nlohmann::json>& defaults);

  bool boolValue(const std::string& key) const;   // false when unset or neither Boolean nor number
  long long intValue(const std::string& key) const;  // 0 when unset or neither number nor Boolean

  // Evaluated on every call from the environment, so a changed XDG_CONFIG_HOME takes effect.
  std::string path() const;

 private:
  std::optional<nlohmann::json> registered(const std::string& key) const;

  mutable std::mutex lock_;
  std::map<std::string, nlohmann::json> defaults_;
};

}  // namespace orvane::platform
