#include "core/ScanCache.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/Disk.h"
#include "platform/Format.h"

namespace orvane::ScanCache {

namespace {

using nlohmann::json;
using Entries = std::map<std::string, Entry>;

const std::string settingsKey = "scanCache";

SignalOf<> changed;

bool isInt64(const json& value) {
  return value.is_number_integer() && !(value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX);
}

std::optional<Entry> decodeEntry(const json& object) {
  if (!object.is_object() || !object.contains("bytes") || !object.contains("items") || !object.contains("date"))
    return std::nullopt;
  if (!isInt64(object["bytes"]) || !isInt64(object["items"])) return std::nullopt;
  const auto date = platform::dateFromReferenceSeconds(object["date"]);
  if (!date) return std::nullopt;
  Entry entry{object["bytes"].get<ByteCount>(), object["items"].get<long>(), *date};
  // Entries saved before the Trash's share was kept have none: nothing of them is in the Trash.
  if (object.contains("inTrash")) {
    if (!isInt64(object["inTrash"])) return std::nullopt;
    entry.inTrash = std::min(std::max<ByteCount>(object["inTrash"].get<ByteCount>(), 0), std::max<ByteCount>(entry.bytes, 0));
  }
  return entry;
}

// One entry that does not decode makes the whole value read as empty.
Entries decode(const json& stored) {
  if (!stored.is_object()) return {};
  Entries entries;
  for (const auto& [key, object] : stored.items()) {
    auto entry = decodeEntry(object);
    if (!entry) return {};
    entries[key] = *entry;
  }
  return entries;
}

json encode(const Entries& entries) {
  json object = json::object();
  for (const auto& [key, entry] : entries)
    object[key] = {{"bytes", entry.bytes},
                   {"items", entry.items},
                   {"date", platform::referenceSeconds(entry.date)},
                   {"inTrash", entry.inTrash}};
  return object;
}

// A key that is not UTF-8 cannot be written as JSON; then nothing is stored.
bool encodes(const json& value) {
  try {
    (void)value.dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

}  // namespace

std::map<std::string, Entry> all() {
  const auto stored = Disk::current()->stored(settingsKey);
  return stored ? decode(*stored) : Entries{};
}

void save(const std::string& key, ByteCount bytes, long items, ByteCount inTrash) {
  auto entries = all();
  entries[key] = {bytes, items, Clock::now(), inTrash};
  const json value = encode(entries);
  if (encodes(value)) Disk::current()->store(settingsKey, value);
  changed.emit();  // posts `OrvaneScanCacheChanged`
}

Connection observe(std::function<void()> observer) { return changed.connect(std::move(observer)); }

}  // namespace orvane::ScanCache
