#include "core/Shell.h"

#include <list>
#include <mutex>

#include "core/GitSafety.h"
#include "core/ToolSearch.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace orvane::Shell {

namespace {

// A child ignoring SIGTERM gets this long before SIGKILL ends its whole group.
constexpr double killGrace = 2.0;
constexpr double developerToolsTimeout = 10.0;
// Listing the configuration reads a few small files; settingsRefusal has made sure none of them
// waits, so a listing that takes longer is stuck on something else.
constexpr double configListingTimeout = 10.0;
const std::string xcodeSelect = "/usr/bin/xcode-select";

std::mutex extraMutex;
std::vector<std::string> extraFolders;

std::vector<std::string> builtInFolders() {
  const std::string home = platform::homeDir();
  return {"/opt/homebrew/bin", "/usr/local/bin", home + "/.cargo/bin", home + "/.local/bin",
          "/usr/bin", "/bin"};
}

bool hasName(const std::string& entry, const std::string& name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
         entry[name.size()] == '=';
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& withoutVariables) {
  std::optional<std::string> path;
  std::vector<std::string> entries;
  const auto dropped = [&](const std::string& entry) {
    return std::any_of(withoutVariables.begin(), withoutVariables.end(),
                       [&](const std::string& name) { return hasName(entry, name); });
  };
  for (auto& entry : platform::currentEnvironment()) {
    if (hasName(entry, "PATH")) path = entry.substr(5);
    else if (!hasName(entry, "GIT_TERMINAL_PROMPT") && !dropped(entry)) entries.push_back(std::move(entry));
  }
  // The program's own PATH keeps precedence; the search folders only fill in what it lacks.
  std::vector<std::string> parts = {path.value_or("")};
  for (const auto& folder : searchPaths()) parts.push_back(folder);
  entries.push_back("PATH=" + joined(parts, ":"));
  entries.push_back("GIT_TERMINAL_PROMPT=0");
  return entries;
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 with `valid` set to the length of its
// longest valid prefix (at least 1), which becomes one U+FFFD.
std::size_t sequenceLength(const std::string& text, std::size_t i, std::size_t& valid) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;  // no surrogates
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  valid = 1;
  if (length == 0) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return 0;
    const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    if (byte(k) < lo || byte(k) > hi) return 0;
    valid = k + 1;
  }
  return length;
}

std::string repairedUtf8(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t valid = 0;
    const std::size_t length = sequenceLength(bytes, i, valid);
    if (length > 0) text.append(bytes, i, length);
    else text += "\xEF\xBF\xBD";
    i += length > 0 ? length : valid;
  }
  return text;
}

// The /usr/bin git rule only means something where the developer-tools switch exists.
bool systemDeveloperToolsUsable() {
  return !platform::isExecutableFile(xcodeSelect) || hasDeveloperTools();
}

// Behind the allowlist, a git child also gets the overrides that disable every command its
// configuration names, the user's own files included. The configuration's keys are listed first
// (listing runs nothing, and runs with the fixed overrides too) so that drivers named by any name
// are caught; when listing fails, the fixed overrides still apply.
std::vector<std::string> gitEnvironment(const std::string& git, const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment) {
  auto fixed = GitSafety::withOverrides(environment, GitSafety::overrides({}));
  const auto listing = platform::runProcess({.executable = git,
                                             .arguments = GitSafety::listingArguments(arguments),
                                             .environment = fixed,
                                             .timeout = configListingTimeout,
                                             .killGrace = killGrace});
  if (listing.launchError || listing.status != 0) return fixed;
  return GitSafety::withOverrides(environment, GitSafety::overrides(GitSafety::parseKeys(listing.out)));
}

}  // namespace

Result run(const std::string& executable, const std::vector<std::string>& arguments, double timeout,
           const std::vector<std::string>& withoutVariables) {
  auto environment = childEnvironment(withoutVariables);
  if (GitSafety::isGit(executable)) {
    // Checked here, where every git child starts, so that no caller can forget it.
    auto start = GitSafety::start(arguments, platform::resolvedPath(".").value_or("/"));
    if (!start.folder) return {-1, "", start.refusal};
    environment = gitEnvironment(executable, arguments, GitSafety::pinned(std::move(environment), *start.folder));
  }
  const auto process = platform::runProcess({.executable = executable,
                                             .arguments = arguments,
                                             .environment = std::move(environment),
                                             .timeout = timeout,
                                             .killGrace = killGrace});
  if (process.launchError) return {-1, "", *process.launchError};
  return {process.status, repairedUtf8(process.out), repairedUtf8(process.err), process.timedOut};
}

std::optional<std::string> which(const std::string& name) {
  return ToolSearch::find(name, searchPaths(),
                          {.isExecutable = platform::isExecutableFile,
                           .systemDeveloperToolsUsable = systemDeveloperToolsUsable});
}

const std::vector<std::string>& searchPaths() {
  // Built from the current home on every call, so a test that moves HOME sees its own folders.
  // Each distinct list is kept for the life of the process, so a returned reference stays valid.
  static std::mutex mutex;
  static std::list<std::vector<std::string>> lists;
  std::vector<std::string> folders;
  {
    std::lock_guard guard(extraMutex);
    folders = extraFolders;
  }
  for (auto& folder : builtInFolders()) folders.push_back(std::move(folder));
  std::lock_guard guard(mutex);
  for (const auto& list : lists)
    if (list == folders) return list;
  return lists.emplace_back(std::move(folders));
}

bool hasDeveloperTools() {
  static const bool value = platform::isExecutableFile(xcodeSelect) &&
                            run(xcodeSelect, {"-p"}, developerToolsTimeout).code == 0;
  return value;
}

void setExtraSearchPaths(std::vector<std::string> folders) {
  std::lock_guard guard(extraMutex);
  extraFolders = std::move(folders);
}

std::string failureText(const Result& result) {
  std::string err = trim(result.err);
  return err.empty() ? trim(result.out) : err;
}

}  // namespace orvane::Shell
