#include "platform/Plist.h"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

#include "platform/Files.h"

namespace orvane::platform {

namespace {

// Seconds between the property-list epoch (2001-01-01) and the Unix epoch.
constexpr double appleEpochOffset = 978'307'200;
constexpr std::size_t largestPlist = 64 * 1024 * 1024;

nlohmann::json convert(plist_t node, int depth);

std::string takeString(plist_t node) {
  char* text = nullptr;
  plist_get_string_val(node, &text);
  std::string value = text ? text : "";
  std::free(text);
  return value;
}

nlohmann::json convertDict(plist_t node, int depth) {
  nlohmann::json object = nlohmann::json::object();
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(node, &iter);
  if (!iter) return object;
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(node, iter, &key, &value);
    if (!key) break;
    object[key] = convert(value, depth + 1);
    std::free(key);
  }
  std::free(iter);
  return object;
}

nlohmann::json convertArray(plist_t node, int depth) {
  nlohmann::json array = nlohmann::json::array();
  uint32_t count = plist_array_get_size(node);
  for (uint32_t i = 0; i < count; ++i) array.push_back(convert(plist_array_get_item(node, i), depth + 1));
  return array;
}

nlohmann::json convert(plist_t node, int depth) {
  if (!node || depth > 64) return nullptr;  // damaged files can nest without end
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value != 0;
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return value;
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return value;
    }
    case PLIST_STRING:
    case PLIST_KEY: return takeString(node);
    case PLIST_ARRAY: return convertArray(node, depth);
    case PLIST_DICT: return convertDict(node, depth);
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return {{"date", appleEpochOffset + sec + usec / 1e6}};
    }
    case PLIST_DATA: {
      char* data = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &data, &length);
      std::free(data);
      return {{"dataLength", length}};
    }
    default: return nullptr;
  }
}

}  // namespace

std::optional<nlohmann::json> parsePlist(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > largestPlist) return std::nullopt;
  plist_t root = nullptr;
  auto length = static_cast<uint32_t>(bytes.size());
  if (plist_is_binary(bytes.data(), length)) plist_from_bin(bytes.data(), length, &root);
  else plist_from_xml(bytes.data(), length, &root);
  if (!root) return std::nullopt;
  std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
  return convert(root, 0);
}

std::optional<nlohmann::json> readPlist(const std::string& path) {
  auto bytes = readFile(path, largestPlist);
  if (!bytes) return std::nullopt;
  return parsePlist(*bytes);
}

}  // namespace orvane::platform
