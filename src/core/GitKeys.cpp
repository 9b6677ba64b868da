/*
 * Finds out which configuration keys the git that runs reads, by asking it `git help --config` and
 * keeping each listed key as a Line. `Listed::parse` splits each line at its first and last dot,
 * and `reads` matches a key against those Lines. `of` resolves a wrapper to the program it runs
 * and identifies that program by the file its path leads to. It asks each identity once per
 * process and caches the answer, a failed one included.
 */
#include "core/GitKeys.h"

#include <mutex>
#include <utility>

#include "core/Shell.h"
#include "core/Wording.h"
#include "platform/Held.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::GitKeys {

namespace {

// Printing a list it holds in memory takes git no time; one still running after this is stuck.
constexpr double askTimeout = 10;

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!isNameChar(c)) return false;
  return true;
}

// "<name>", "<slot>", "<friendly-name>": a name the user chooses.
bool isPlaceholder(std::string_view text) { return text.size() > 2 && text.front() == '<' && text.back() == '>'; }

bool isWildcard(std::string_view text) { return text == "*" || isPlaceholder(text); }

}  // namespace

std::optional<Listed> Listed::parse(std::string_view listing) {
  Listed result;
  for (const auto& raw : splitNonEmpty(listing, '\n')) {
    const std::string text = trim(raw);
    // "remote.<name>.url" splits into section "remote", subsection "<name>" and variable "url";
    // "alias.*" has one dot, so first equals last and there is no subsection.
    const auto first = text.find('.'), last = text.rfind('.');
    if (first == std::string::npos) continue;
    const std::string_view section = std::string_view(text).substr(0, first);
    const std::string_view variable = std::string_view(text).substr(last + 1);
    // "'git help config' for more information", "hasconfig:remote.*.url" (an includeIf condition).
    if (!isName(section) || !(isName(variable) || isWildcard(variable))) continue;
    // An empty variable stands for any variable: `reads` skips its variable comparison when it is
    // empty.
    Line line{.section = lowercased(std::string(section)),
              .variable = isWildcard(variable) ? "" : lowercased(std::string(variable))};
    if (last > first) {
      const std::string_view subsection = std::string_view(text).substr(first + 1, last - first - 1);
      line.subsection = isWildcard(subsection) ? Sub::any : Sub::exactly;
      line.named = subsection;
    } else {
      // Only "*" widens a line with no subsection to keyed forms; "pager.<cmd>" stays Sub::none
      // and matches only keys without a subsection.
      line.orAnySubsection = variable == "*";
    }
    result.lines_.push_back(std::move(line));
  }
  if (result.lines_.empty()) return std::nullopt;
  return result;
}

// The first matching line decides. A key without a subsection never equals a Sub::exactly name,
// and the named comparison is case-sensitive.
bool Listed::reads(const GitConfig::Key& key) const {
  const std::string section = lowercased(key.section), variable = lowercased(key.variable);
  for (const auto& line : lines_) {
    if (line.section != section) continue;
    if (!line.variable.empty() && line.variable != variable) continue;
    switch (line.subsection) {
      case Sub::none:
        if (!key.subsection || line.orAnySubsection) return true;
        break;
      case Sub::any:
        if (key.subsection) return true;
        break;
      case Sub::exactly:
        if (key.subsection == line.named) return true;
        break;
    }
  }
  return false;
}

Known of(const std::string& git) {
  // The git that runs, where `git` is a wrapper that runs another, which a confined question
  // couldn't run.
  const auto running = Shell::gitProgram(git);
  // Failures before the identity is known aren't cached, so the next call tries again.
  if (running.failure) return {nullptr, running.failure};
  // Who the program is: what its path leads to, links followed, as running it follows them.
  const auto program = platform::resolvedPath(running.path);
  const auto identity = program ? platform::HeldItem::reach(*program).now : std::nullopt;
  if (!identity) return {nullptr, Failure{homeForm(running.path) + " couldn't be found"}};
  static std::mutex mutex;
  static std::vector<std::pair<platform::Identity, Known>> asked;
  // The lock is held across askGit, so a concurrent caller for the same program waits for this
  // answer instead of asking again.
  std::lock_guard guard(mutex);
  for (const auto& [who, known] : asked)
    if (who == *identity) return known;
  Known known;
  const auto said = Shell::askGit(running.path, {"help", "--config"}, askTimeout);
  const std::string unsaid = homeForm(running.path) + " didn't say which settings it reads";
  if (said.code != 0 || said.timedOut) {
    const std::string why = said.timedOut ? "it didn't answer in time" : Shell::failureText(said);
    known.failure = Failure{unsaid + (why.empty() ? "" : " (" + why + ")")};
  } else if (auto listed = Listed::parse(said.out)) {
    known.listed = std::make_shared<const Listed>(std::move(*listed));
  } else {
    known.failure = Failure{unsaid};
  }
  // A failed answer is stored too, so a git that couldn't answer isn't asked again in this
  // process.
  asked.emplace_back(*identity, known);
  return known;
}

}  // namespace orvane::GitKeys
