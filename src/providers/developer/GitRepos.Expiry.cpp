#include "providers/developer/GitRepos.Expiry.h"

#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <set>

#include "core/Shell.h"
#include "platform/Text.h"

namespace orvane::GitRepos {

namespace {

// Reading the configuration, or the repository's reachable objects, takes git no longer than
// count-objects takes; a walk of a huge history that takes longer leaves what is kept unknown.
constexpr double askTimeout = 20;

std::string withoutNewline(const std::string& text) { return text.ends_with('\n') ? text.substr(0, text.size() - 1) : text; }

// Why git gc refuses to run with the user's settings, in words for the row: with automatic gc off,
// `git gc --auto` reads and checks every gc setting, as git gc does before it starts, and stops
// there, changing nothing. Absent where it runs (or where Orvane runs no git gc at all, code -1,
// which the row says without this).
std::optional<std::string> gcRefusal(const std::string& git, const std::string& repo, const std::string& value,
                                     const std::vector<platform::ListedPath>& named) {
  const auto asked = Shell::run(git, {"-C", repo, "-c", "gc.auto=0", "gc", "--auto"}, askTimeout, {}, named);
  if (asked.code <= 0 || asked.timedOut) return std::nullopt;
  if (asked.err.find("gc.pruneexpire") != std::string::npos)
    return "git doesn't accept your gc.pruneExpire = " + value;
  const std::string said = Shell::failureText(asked);
  return "git refuses to run git gc with your settings" + (said.empty() ? "" : ": " + said.substr(0, said.find('\n')));
}

// The unreachable loose objects git prune would remove, their files named: those older than
// `expire`, as git gc's prune step does with the user's setting.
std::optional<std::set<std::string>> prunable(const std::string& git, const std::string& repo, const std::string& expire,
                                              const std::vector<platform::ListedPath>& named) {
  const auto asked = Shell::run(git, {"-C", repo, "prune", "--dry-run", "--expire=" + expire}, askTimeout, {}, named);
  if (asked.code != 0 || asked.timedOut) return std::nullopt;
  static const std::regex line("^([0-9a-f]{2})([0-9a-f]{38}|[0-9a-f]{62}) [a-z]+$");
  std::set<std::string> files;
  for (const auto& text : splitNonEmpty(asked.out, '\n'))
    if (std::smatch match; std::regex_match(text, match, line)) files.insert(match[1].str() + "/" + match[2].str());
  return files;
}

// What the files of the loose objects that git lists but doesn't prune with the user's setting
// take on disk, counted as count-objects counts them (blocks).
std::optional<ByteCount> keptBytes(const std::string& git, const std::string& repo, const std::string& value,
                                   const std::vector<platform::ListedPath>& named) {
  const auto unreachable = prunable(git, repo, "now", named);
  const auto pruned = value == "never" ? std::set<std::string>{} : prunable(git, repo, value, named);
  if (!unreachable || !pruned) return std::nullopt;
  ByteCount kept = 0;
  for (const auto& file : *unreachable) {
    struct stat st {};
    if (pruned->count(file) || ::lstat((repo + "/.git/objects/" + file).c_str(), &st) != 0) continue;
    kept += static_cast<ByteCount>(st.st_blocks) * 512;
  }
  return kept;
}

}  // namespace

PruneExpiry PruneExpiry::asked(const std::string& git, const std::string& repo, const std::vector<platform::ListedPath>& named) {
  const auto asked = Shell::run(git, {"-C", repo, "config", "--get", "gc.pruneExpire"}, askTimeout, {}, named);
  if (asked.timedOut) return {};
  if (asked.code == 1 && asked.out.empty()) return {Said::nothing};  // set nowhere
  if (asked.code != 0) return {};
  PruneExpiry expiry{Said::value, withoutNewline(asked.out)};
  if (auto refusal = gcRefusal(git, repo, expiry.value, named)) {
    expiry.said = Said::refused;
    expiry.refusal = std::move(*refusal);
  }
  return expiry;
}

void PruneExpiry::measure(const std::string& git, const std::string& repo, const std::vector<platform::ListedPath>& named) {
  if (said == Said::value && keeps()) kept = keptBytes(git, repo, value, named);
}

ByteCount PruneExpiry::freedOf(ByteCount loose) const {
  if (!keeps()) return loose;
  return kept ? std::max<ByteCount>(0, loose - *kept) : 0;
}

std::vector<std::string> gcCommand(const std::string& git, const std::string& repo, const PruneExpiry& expiry) {
  std::vector<std::string> gc = {git, "-C", repo, "gc"};
  if (expiry.said == PruneExpiry::Said::nothing) gc.push_back("--prune=now");
  gc.push_back("--quiet");
  return gc;
}

// A period as git writes it ("2.weeks.ago") is said as a period; any other value (a date) as it is
// written.
std::string pruneWords(const PruneExpiry& expiry) {
  const std::string& value = expiry.value;
  if (expiry.said == PruneExpiry::Said::nothing) return "unreachable objects are deleted right away";
  if (expiry.said == PruneExpiry::Said::unknown) return "unreachable objects are kept as long as your git settings say";
  if (expiry.said == PruneExpiry::Said::refused) return expiry.refusal;
  const std::string setting = "(your gc.pruneExpire = " + value + ")";
  if (value == "now") return "unreachable objects are deleted right away " + setting;
  if (value == "never") return "unreachable objects are kept " + setting;
  static const std::regex period("^([0-9]{1,6})[. ](second|minute|hour|day|week|month|year)s?[. ]ago$");
  if (std::smatch match; std::regex_match(value, match, period))
    return "unreachable objects are kept for " + match[1].str() + " " + match[2].str() + (match[1] == "1" ? "" : "s") +
           " (your gc.pruneExpire)";
  return "unreachable objects newer than " + value + " are kept (your gc.pruneExpire)";
}

}  // namespace orvane::GitRepos
