#include "platform/Settings.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/JsonRead.h"
#include "platform/Locks.h"
#include "platform/Paths.h"

namespace orvane::platform {

namespace {

using nlohmann::json;

enum class FileState { usable, unreadable, unparsable };

struct Stored {
  FileState state = FileState::usable;
  json object = json::object();
};

// A FIFO, device or oversized file in the settings' place holds no settings to lose, so it is set
// aside like a file that doesn't parse or nests deeper than Orvane writes; one that can't be read
// (permissions) is left alone.
Stored readStored(const std::string& path) {
  auto read = readWholeFile(path);
  if (read.failure == ReadFailure::missing) return {FileState::usable};
  if (read.failure == ReadFailure::unreadable) return {FileState::unreadable};
  if (!read.contents) return {FileState::unparsable};
  json object = parseOwnJson(*read.contents);
  if (object.is_discarded() || !object.is_object()) return {FileState::unparsable};
  return {FileState::usable, std::move(object)};
}

std::optional<json> readObject(const std::string& path) {
  Stored stored = readStored(path);
  if (stored.state != FileState::usable) return std::nullopt;
  return std::move(stored.object);
}

}  // namespace

Settings& Settings::shared() {
  static Settings settings;
  return settings;
}

std::string Settings::path() const { return joinPath(configDir(), "settings.json"); }

// Read afresh on every call: the command line and the app write the same file.
std::optional<json> Settings::value(const std::string& key) const {
  auto stored = readObject(path());
  if (stored) {
    auto found = stored->find(key);
    if (found != stored->end()) return *found;
  }
  return registered(key);
}

std::optional<json> Settings::registered(const std::string& key) const {
  std::lock_guard guard(lock_);
  auto found = defaults_.find(key);
  if (found == defaults_.end()) return std::nullopt;
  return found->second;
}

void Settings::set(const std::string& key, const json& value) {
  update([&](json& object) { object[key] = value; });
}

void Settings::remove(const std::string& key) {
  update([&](json& object) { object.erase(key); });
}

// Under the lock, the file is read again and replaced whole, so a value another process wrote a
// moment ago survives this write.
void Settings::update(const std::function<void(json&)>& change) {
  std::string file = path();
  // Without the lock another process's write could be lost, so a lock that can't be used leaves
  // the file as it is, like a file that can't be read.
  auto lock = FileLock::take(file);
  if (!lock) return;
  Stored stored = readStored(file);
  if (stored.state == FileState::unreadable) return;  // replacing it would lose what it holds
  // A file that no longer parses (edited by hand) is kept aside rather than overwritten, so the
  // user's values can still be recovered from it.
  if (stored.state == FileState::unparsable && !setAside(file)) return;
  change(stored.object);
  writeFileAtomically(file, stored.object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void Settings::registerDefaults(const std::map<std::string, json>& defaults) {
  std::lock_guard guard(lock_);
  for (const auto& [key, value] : defaults) defaults_[key] = value;
}

bool Settings::boolValue(const std::string& key) const {
  auto stored = value(key);
  if (!stored) return false;
  if (stored->is_boolean()) return stored->get<bool>();
  if (stored->is_number()) return stored->get<double>() != 0;
  return false;
}

long long Settings::intValue(const std::string& key) const {
  auto stored = value(key);
  if (!stored) return 0;
  if (stored->is_number_integer()) return stored->get<long long>();
  if (stored->is_number()) return static_cast<long long>(std::clamp(stored->get<double>(), -9e18, 9e18));
  if (stored->is_boolean()) return stored->get<bool>() ? 1 : 0;
  return 0;
}

}  // namespace orvane::platform
