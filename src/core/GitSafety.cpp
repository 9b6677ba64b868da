#include "core/GitSafety.h"

#include <set>

#include "core/GitConfig.h"
#include "core/GitKeyRules.h"
#include "core/Safety.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::GitSafety {

bool allowedSetting(const std::string& key, const std::optional<std::string>& value) {
  auto parts = GitConfig::split(key);
  const auto* rule = parts ? GitKeyRules::find(*parts) : nullptr;
  if (!rule || !rule->repository.allowed) return false;
  return !rule->repository.accepts || rule->repository.accepts(value);
}

bool isGit(const std::string& executable) { return platform::lastComponent(executable) == "git"; }

const std::vector<std::string>& workTreeTopFiles() {
  static const std::vector<std::string> names = {".gitignore", ".gitattributes", ".gitmodules", ".mailmap", ".lfsconfig"};
  return names;
}

std::vector<std::string> listingArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> listing;
  for (std::size_t i = 0; i + 1 < arguments.size() && arguments[i] == "-C"; i += 2) {
    listing.push_back("-C");
    listing.push_back(arguments[i + 1]);
  }
  for (const char* word : {"config", "--list", "--name-only", "-z"}) listing.push_back(word);
  return listing;
}

std::vector<std::string> parseKeys(const std::string& listing) { return splitNonEmpty(listing, '\0'); }

std::vector<Override> overrides(const std::vector<std::string>& configKeys) {
  using When = GitKeyRules::AtCommand::When;
  std::vector<Override> result;
  for (const auto& rule : GitKeyRules::all())
    if (rule.command.when == When::always)
      result.push_back({std::string(rule.section) + "." + std::string(rule.variable), std::string(rule.command.value)});
  std::set<std::string> seen;
  for (const auto& name : configKeys) {
    auto key = GitConfig::split(name);
    const auto* rule = key ? GitKeyRules::find(*key) : nullptr;
    if (!rule || rule->command.when != When::whereSet || !seen.insert(name).second) continue;
    result.push_back({name, std::string(rule->command.value)});
    // An emptied filter that is marked required would fail every command that meets it.
    if (lowercased(key->section) == "filter" && seen.insert("filter." + *key->subsection + ".required").second)
      result.push_back({"filter." + *key->subsection + ".required", "false"});
  }
  return result;
}

std::vector<std::string> withOverrides(std::vector<std::string> environment, const std::vector<Override>& overrides) {
  // Git reads GIT_CONFIG_PARAMETERS after GIT_CONFIG_COUNT's entries, and each entry after the
  // ones before it, so the last word wins: `git -c core.hooksPath=.githooks <alias>` starting
  // Orvane would otherwise hand the repository's hooks back to every git it starts. Only the first
  // of two equal names counts for a child, so one entry is kept, holding the user's words first.
  const std::string name = "GIT_CONFIG_PARAMETERS=";
  std::optional<std::string> parameters;
  std::erase_if(environment, [&](const std::string& entry) {
    if (!entry.starts_with(name)) return false;
    if (!parameters) parameters = entry.substr(name.size());
    return true;
  });
  std::string words = parameters.value_or("");
  for (const auto& override : overrides) {
    if (!words.empty()) words += ' ';
    words += GitConfig::parameterWord(override.key, override.value);
  }
  environment.push_back(name + words);
  return environment;
}

}  // namespace orvane::GitSafety
