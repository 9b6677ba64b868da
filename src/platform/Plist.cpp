/*
 * Reads XML or binary property lists through libplist, which is opened at run time with dlopen,
 * and converts the node tree into nlohmann JSON. library() resolves the needed functions once into
 * a static table. parsePlist chooses the parser, owns the root node, and has convert walk the tree
 * recursively. A library that can't be opened, or bytes that don't parse, give an absent result.
 */
#include "platform/Plist.h"

#include <dlfcn.h>
#include <plist/plist.h>

#include <cstdlib>
#include <memory>

#include "platform/Files.h"

namespace orvane::platform {

namespace {

// Seconds between the property-list epoch (2001-01-01) and the Unix epoch.
constexpr double appleEpochOffset = 978'307'200;
// The cap holds both for reading the file and for parsing bytes, and it keeps the length within
// the uint32_t that the parse functions take.
constexpr std::size_t largestPlist = 64 * 1024 * 1024;

// libplist is opened when the first property list is read, not loaded before every command's
// main: most runs on Linux never meet one. The package names the library as a dependency.
struct Library {
  decltype(&plist_get_string_val) getString = nullptr;
  decltype(&plist_dict_new_iter) dictNewIter = nullptr;
  decltype(&plist_dict_next_item) dictNextItem = nullptr;
  decltype(&plist_array_get_size) arraySize = nullptr;
  decltype(&plist_array_get_item) arrayItem = nullptr;
  decltype(&plist_get_node_type) nodeType = nullptr;
  decltype(&plist_get_bool_val) getBool = nullptr;
  decltype(&plist_get_uint_val) getUint = nullptr;
  decltype(&plist_get_real_val) getReal = nullptr;
  decltype(&plist_get_date_val) getDate = nullptr;
  decltype(&plist_get_data_val) getData = nullptr;
  decltype(&plist_is_binary) isBinary = nullptr;
  decltype(&plist_from_bin) fromBin = nullptr;
  decltype(&plist_from_xml) fromXml = nullptr;
  decltype(&plist_free) free = nullptr;
};

template <typename Function>
bool resolve(void* handle, const char* name, Function& function) {
  // dlsym returns void*, which is cast to the exact pointer type declared from the header, so each
  // call through the table uses that prototype.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

// The library, or null where it can't be opened (then no property list can be read).
const Library* library() {
  // The initialiser runs once, on the first call, even when several threads call at the same time;
  // a failed open is remembered as null and never retried.
  static const Library* const opened = []() -> const Library* {
    void* handle = dlopen(ORVANE_PLIST_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    // Static, so the returned pointer outlives the lambda; the handle is never closed, so the
    // resolved functions stay valid.
    static Library functions;
    bool complete = resolve(handle, "plist_get_string_val", functions.getString) &&
                    resolve(handle, "plist_dict_new_iter", functions.dictNewIter) &&
                    resolve(handle, "plist_dict_next_item", functions.dictNextItem) &&
                    resolve(handle, "plist_array_get_size", functions.arraySize) &&
                    resolve(handle, "plist_array_get_item", functions.arrayItem) &&
                    resolve(handle, "plist_get_node_type", functions.nodeType) &&
                    resolve(handle, "plist_get_bool_val", functions.getBool) &&
                    resolve(handle, "plist_get_uint_val", functions.getUint) &&
                    resolve(handle, "plist_get_real_val", functions.getReal) &&
                    resolve(handle, "plist_get_date_val", functions.getDate) &&
                    resolve(handle, "plist_get_data_val", functions.getData) &&
                    resolve(handle, "plist_is_binary", functions.isBinary) &&
                    resolve(handle, "plist_from_bin", functions.fromBin) &&
                    resolve(handle, "plist_from_xml", functions.fromXml) &&
                    resolve(handle, "plist_free", functions.free);
    // All fifteen symbols must resolve; if any one is missing, the whole library goes unused.
    return complete ? &functions : nullptr;
  }();
  return opened;
}

nlohmann::json convert(const Library& plist, plist_t node, int depth);

std::string takeString(const Library& plist, plist_t node) {
  char* text = nullptr;
  // The library hands back a buffer that this side frees; a null result becomes an empty string.
  plist.getString(node, &text);
  std::string value = text ? text : "";
  std::free(text);
  return value;
}

nlohmann::json convertDict(const Library& plist, plist_t node, int depth) {
  nlohmann::json object = nlohmann::json::object();
  plist_dict_iter iter = nullptr;
  plist.dictNewIter(node, &iter);
  if (!iter) return object;
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist.dictNextItem(node, iter, &key, &value);
    // The iterator signals the end with a null key; each key it returns is freed here after use.
    if (!key) break;
    object[key] = convert(plist, value, depth + 1);
    std::free(key);
  }
  std::free(iter);
  return object;
}

nlohmann::json convertArray(const Library& plist, plist_t node, int depth) {
  nlohmann::json array = nlohmann::json::array();
  uint32_t count = plist.arraySize(node);
  for (uint32_t i = 0; i < count; ++i) array.push_back(convert(plist, plist.arrayItem(node, i), depth + 1));
  return array;
}

nlohmann::json convert(const Library& plist, plist_t node, int depth) {
  // A missing node, or nesting deeper than 64 levels, becomes JSON null instead of recursing
  // further.
  if (!node || depth > 64) return nullptr;  // damaged files can nest without end
  switch (plist.nodeType(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist.getBool(node, &value);
      return value != 0;
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist.getUint(node, &value);
      return value;
    }
    case PLIST_REAL: {
      double value = 0;
      plist.getReal(node, &value);
      return value;
    }
    case PLIST_STRING:
    case PLIST_KEY: return takeString(plist, node);
    case PLIST_ARRAY: return convertArray(plist, node, depth);
    case PLIST_DICT: return convertDict(plist, node, depth);
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist.getDate(node, &sec, &usec);
      // Seconds since 2001 plus the offset give Unix time: sec 0 with usec 500000 gives
      // 978307200.5.
      return {{"date", appleEpochOffset + sec + usec / 1e6}};
    }
    case PLIST_DATA: {
      char* data = nullptr;
      uint64_t length = 0;
      plist.getData(node, &data, &length);
      // Only the length is kept, and the copied bytes are freed at once.
      std::free(data);
      return {{"dataLength", length}};
    }
    default: return nullptr;
  }
}

}  // namespace

std::optional<nlohmann::json> parsePlist(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > largestPlist) return std::nullopt;
  const Library* plist = library();
  if (!plist) return std::nullopt;
  plist_t root = nullptr;
  auto length = static_cast<uint32_t>(bytes.size());
  // The binary header decides the parser, and anything else is tried as XML; a parse that fails
  // leaves root null.
  if (plist->isBinary(bytes.data(), length)) plist->fromBin(bytes.data(), length, &root);
  else plist->fromXml(bytes.data(), length, &root);
  if (!root) return std::nullopt;
  // The root is released through the library's plist_free when this function returns, after
  // convert has copied everything out.
  std::unique_ptr<void, void (*)(plist_t)> owner(root, plist->free);
  return convert(*plist, root, 0);
}

std::optional<nlohmann::json> readPlist(const std::string& path) {
  // The same size cap is passed to readFile as parsePlist applies.
  auto bytes = readFile(path, largestPlist);
  if (!bytes) return std::nullopt;
  return parsePlist(*bytes);
}

}  // namespace orvane::platform
