#include "core/GitSafety.h"

#include <charconv>
#include <set>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::GitSafety {

namespace {

// Overrides for the commands git finds under fixed names. Hooks are looked for in /dev/null (so
// none is found, pre-auto-gc of `git gc` included); ":" is git's own no-op editor; an empty
// credential helper clears every helper configured before it; no transport may be used at all.
const std::vector<Override>& fixedOverrides() {
  static const std::vector<Override> fixed = {
      {"core.fsmonitor", "false"},
      {"core.hooksPath", "/dev/null"},
      {"core.pager", "cat"},
      {"core.editor", ":"},
      {"sequence.editor", ":"},
      {"core.askPass", ""},
      {"core.sshCommand", ""},
      {"core.alternateRefsCommand", ""},
      {"credential.helper", ""},
      {"protocol.allow", "never"},
      {"diff.external", ""},
      {"log.showSignature", "false"},
      {"gpg.program", ""},
  };
  return fixed;
}

struct Key {
  std::string section;     // lower case, as git lists it
  std::string subsection;  // as written; empty when there is none
  std::string variable;    // lower case
};

std::optional<Key> split(const std::string& name) {
  auto first = name.find('.'), last = name.rfind('.');
  if (first == std::string::npos || first == 0 || last + 1 == name.size()) return std::nullopt;
  std::string subsection = last > first ? name.substr(first + 1, last - first - 1) : "";
  return Key{lowercased(name.substr(0, first)), subsection, lowercased(name.substr(last + 1))};
}

// The override that disables what one configured key names, if it names a command.
std::optional<std::string> disabling(const Key& key) {
  static const std::set<std::pair<std::string, std::string>> commandsWithSubsection = {
      {"filter", "clean"}, {"filter", "smudge"}, {"filter", "process"}, {"diff", "textconv"},
      {"diff", "command"}, {"merge", "driver"},  {"credential", "helper"}, {"gpg", "program"},
      {"gpg", "defaultkeycommand"}};
  if (key.section == "pager") return "false";
  if (key.section == "alias") return "";  // only reached when no git-<name> exists; then it fails
  if (!key.subsection.empty() && commandsWithSubsection.count({key.section, key.variable})) return "";
  return std::nullopt;
}

int existingCount(const std::vector<std::string>& environment) {
  for (const auto& entry : environment) {
    if (entry.rfind("GIT_CONFIG_COUNT=", 0) != 0) continue;
    int count = 0;
    auto text = entry.substr(17);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    return error == std::errc() && end == text.data() + text.size() && count > 0 ? count : 0;
  }
  return 0;
}

// The entries GIT_CONFIG_COUNT no longer covers would shadow ours (a child sees the first of two
// equal names), so they go.
bool staleConfigEntry(const std::string& entry, int count) {
  for (const std::string prefix : {"GIT_CONFIG_KEY_", "GIT_CONFIG_VALUE_"}) {
    if (entry.rfind(prefix, 0) != 0) continue;
    int index = -1;
    auto digits = entry.substr(prefix.size(), entry.find('=') - prefix.size());
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return error != std::errc() || end != digits.data() + digits.size() || index >= count;
  }
  return entry.rfind("GIT_CONFIG_COUNT=", 0) == 0;
}

}  // namespace

bool isGit(const std::string& executable) { return platform::lastComponent(executable) == "git"; }

std::vector<std::string> folderArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> folders;
  for (std::size_t i = 0; i + 1 < arguments.size() && arguments[i] == "-C"; i += 2) {
    folders.push_back("-C");
    folders.push_back(arguments[i + 1]);
  }
  return folders;
}

std::vector<std::string> listingArguments(const std::vector<std::string>& arguments) {
  auto listing = folderArguments(arguments);
  for (const char* word : {"config", "--list", "--name-only", "-z"}) listing.push_back(word);
  return listing;
}

std::vector<std::string> parseKeys(const std::string& listing) { return splitNonEmpty(listing, '\0'); }

std::vector<Override> overrides(const std::vector<std::string>& configKeys) {
  std::vector<Override> result = fixedOverrides();
  std::set<std::string> seen;
  for (const auto& name : configKeys) {
    auto key = split(name);
    auto value = key ? disabling(*key) : std::nullopt;
    if (!value || !seen.insert(name).second) continue;
    result.push_back({name, *value});
    // An emptied filter that is marked required would fail every command that meets it.
    if (key->section == "filter" && seen.insert("filter." + key->subsection + ".required").second)
      result.push_back({"filter." + key->subsection + ".required", "false"});
  }
  return result;
}

std::vector<std::string> withOverrides(std::vector<std::string> environment, const std::vector<Override>& overrides) {
  int count = existingCount(environment);
  std::erase_if(environment, [count](const std::string& entry) { return staleConfigEntry(entry, count); });
  for (const auto& override : overrides) {
    environment.push_back("GIT_CONFIG_KEY_" + std::to_string(count) + "=" + override.key);
    environment.push_back("GIT_CONFIG_VALUE_" + std::to_string(count) + "=" + override.value);
    ++count;
  }
  environment.push_back("GIT_CONFIG_COUNT=" + std::to_string(count));
  return environment;
}

}  // namespace orvane::GitSafety
