#include "core/Shell.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/GitSafety.h"
#include "core/GitUserConfig.h"
#include "core/Wording.h"
#include "platform/Files.h"
#include "platform/Landlock.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace orvane::Shell {

namespace {

// A child ignoring SIGTERM gets this long before SIGKILL ends its whole group.
constexpr double killGrace = 2.0;
// Listing the configuration reads a few small files; settingsRefusal has made sure none of them
// waits, so a listing that takes longer is stuck on something else.
constexpr double configListingTimeout = 10.0;

bool hasName(const std::string& entry, const std::string& name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
         entry[name.size()] == '=';
}

// The program's own PATH keeps precedence; the search folders only fill in what it lacks.
std::string pathEntry(const std::optional<std::string>& own) {
  std::vector<std::string> parts = {own.value_or("")};
  for (const auto& folder : searchPaths()) parts.push_back(folder);
  return "PATH=" + joined(parts, ":");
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
  entries.push_back(pathEntry(path));
  entries.push_back("GIT_TERMINAL_PROMPT=0");
  return entries;
}

// What a confined child keeps of Orvane's environment: where programs are, the home's name, the
// language, character set and time zone. Everything else stays behind by being on no list: the
// addresses of the session bus, the ssh-agent, the display and the runtime folder, which a program
// planted where the tool runs would talk to, and whatever git settings Orvane was started with.
// What Orvane sets for the tool itself is added over it.
bool keptWhenConfined(const std::string& entry) {
  static const std::vector<std::string> names = {"HOME", "LANG", "LANGUAGE", "TZ"};
  return entry.starts_with("LC_") ||
         std::any_of(names.begin(), names.end(), [&](const std::string& name) { return hasName(entry, name); });
}

std::vector<std::string> confinedEnvironment() {
  std::optional<std::string> path;
  std::vector<std::string> entries;
  for (auto& entry : platform::currentEnvironment()) {
    if (hasName(entry, "PATH")) path = entry.substr(5);
    else if (keptWhenConfined(entry)) entries.push_back(std::move(entry));
  }
  entries.push_back(pathEntry(path));
  return entries;
}

// A confined git reads none of the user's own files: of the user's settings it gets what runGit
// leads every git to (GitUserConfig::leadingTo), which Orvane wrote for it.
std::vector<std::string> confinedGitEnvironment() {
  auto entries = confinedEnvironment();
  entries.push_back("GIT_TERMINAL_PROMPT=0");
  return entries;
}

// A git that only reads keeps what a confined git keeps, and where the user has git write its own
// trace (GIT_TRACE2_EVENT and the like, set before Orvane started): an account of what git did,
// written where the user asked, which names no command. A confined git may not write it.
std::vector<std::string> readingGitEnvironment() {
  auto entries = confinedGitEnvironment();
  for (auto& entry : platform::currentEnvironment())
    if (entry.starts_with("GIT_TRACE")) entries.push_back(std::move(entry));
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

// Behind the allowlist, a git child also gets the overrides that disable every command its
// configuration names, the user's own files included. The configuration's keys are listed first
// (listing runs nothing, and runs with the fixed overrides too) so that drivers named by any name
// are caught; when listing fails, the fixed overrides still apply.
std::vector<std::string> gitEnvironment(const std::string& git, const GitSafety::Start& start,
                                        const std::vector<std::string>& environment) {
  auto fixed = GitSafety::withOverrides(environment, GitSafety::overrides({}));
  const auto listing = platform::runProcess({.executable = git,
                                             .arguments = GitSafety::listingArguments(start.arguments),
                                             .environment = fixed,
                                             .timeout = configListingTimeout,
                                             .killGrace = killGrace,
                                             .folder = neutralFolder(),
                                             .passed = {start.held->fd()}});
  if (listing.launchError || listing.status != 0) return fixed;
  return GitSafety::withOverrides(environment, GitSafety::overrides(GitSafety::parseKeys(listing.out)));
}

// The value of `name` in `environment`, as a child would read it (the first entry).
std::string valueOf(const std::vector<std::string>& environment, const std::string& name) {
  for (const auto& entry : environment)
    if (hasName(entry, name)) return entry.substr(name.size() + 1);
  return "";
}

// The first executable file called `name` in the folders of a PATH-like `list`.
std::optional<std::string> firstOnPath(const std::string& name, const std::string& list) {
  for (const auto& folder : splitNonEmpty(list, ':'))
    if (folder.front() == '/' && platform::isExecutableFile(platform::joinPath(folder, name)))
      return platform::joinPath(folder, name);
  return std::nullopt;
}

// What a confined git may execute: git's own program and none other, so no hook, alias, editor
// or helper that names a shell starts, whatever the repository's files say by the time git reads
// them. Git runs the steps of gc and of a worktree removal as `git <command>` from its exec-path
// (as `git --exec-path` names it in the child's environment); git lfs runs git-lfs, found where
// git will look for it, which in turn runs git.
std::vector<std::string> gitPrograms(const std::string& git, const std::vector<std::string>& environment, bool lfs) {
  std::vector<std::string> programs = {git};
  const auto asked = platform::runProcess({.executable = git,
                                           .arguments = {"--exec-path"},
                                           .environment = environment,
                                           .timeout = configListingTimeout,
                                           .killGrace = killGrace,
                                           .folder = neutralFolder()});
  const std::string execPath = asked.status == 0 && !asked.timedOut ? trim(asked.out, "\r\n") : "";
  if (execPath.starts_with("/")) programs.push_back(platform::joinPath(execPath, "git"));
  if (lfs)
    if (auto found = firstOnPath("git-lfs", execPath + ":" + valueOf(environment, "PATH"))) programs.push_back(*found);
  return programs;
}

Result fromProcess(const platform::ProcessResult& process) {
  if (process.launchError) return {-1, "", process.launchError->why};
  return {process.status, repairedUtf8(process.out), repairedUtf8(process.err), process.timedOut};
}

// The folders git is handed as descriptors, in the order GitSafety::Start::arguments names them:
// the folder it works in, then the checkout a removal names.
std::vector<int> passedFolders(const GitSafety::Start& start) {
  std::vector<int> passed = {start.held->fd()};
  if (start.confined && start.confined->checkout) passed.push_back(start.confined->checkout->fd());
  return passed;
}

// A git started away from the repository, with its folders passed to it as descriptors. Git names
// them as it was given them; the user knows them by their paths.
Result runGitProcess(const std::string& git, const GitSafety::Start& start, double timeout,
                     std::vector<std::string> environment,
                     std::shared_ptr<const platform::Landlock::Ruleset> confinement = nullptr) {
  Result result = fromProcess(platform::runProcess({.executable = git,
                                                    .arguments = start.arguments,
                                                    .environment = std::move(environment),
                                                    .timeout = timeout,
                                                    .killGrace = killGrace,
                                                    .confinement = std::move(confinement),
                                                    .folder = neutralFolder(),
                                                    .passed = passedFolders(start)}));
  std::vector<std::pair<std::string, std::string>> named = {{platform::passedPath(0), *start.folder}};
  if (start.confined && start.confined->checkout) named.push_back({platform::passedPath(1), start.confined->checkoutPath});
  for (std::string* text : {&result.out, &result.err})
    for (const auto& [passed, path] : named) *text = replacedAll(*text, passed, path);
  return result;
}

// A git that removes or rewrites runs confined by the kernel to the folders its item names. What
// it was kept from doing shows only as an error among git's messages, if at all (git worktree
// prune reports a record it failed to delete and succeeds), so the repository is checked again
// once git is done, and one that changed meanwhile fails the run.
Result runConfined(const std::string& git, const GitSafety::Start& start, double timeout,
                   std::vector<std::string> environment, const GitUserConfig::Filtered& settings) {
  const std::string& folder = *start.folder;
  const GitSafety::Confined& confined = *start.confined;
  // Git opens /dev/null for writing as the standard input of the steps it runs, and reads the
  // system's settings (a configuration file it may not read ends it), the settings Orvane wrote
  // for it from the user's, and the files at the top of the work tree it starts in, which the
  // checks read too (gc's packing looks up attributes).
  std::vector<std::string> topFiles = settings.files;
  for (const auto& name : GitSafety::workTreeTopFiles()) topFiles.push_back(platform::joinPath(folder, name));
  auto made = platform::Landlock::Ruleset::make({.writable = confined.writable,
                                                 .writableFiles = {"/dev/null"},
                                                 .programs = gitPrograms(git, environment, confined.runsLfs),
                                                 .systemFiles = {"/etc/gitconfig", "/etc/gitattributes"},
                                                 .readableFiles = topFiles});
  if (!made.ruleset) return {-1, "", "Git wasn't run: " + made.failure->why};
  Result result = runGitProcess(git, start, timeout, std::move(environment), made.ruleset);
  // Git empties the worktree and removes its record, and fails only on the folder's own entry.
  if (result.code != 0 && !result.timedOut && GitSafety::finishRemoval(confined)) result = {0, result.out, "", false};
  result.afterwards = std::make_shared<const GitSafety::Repository>(GitSafety::Repository::find(folder));
  if (auto changed = GitSafety::changedWhileRunning(*result.afterwards, start)) {
    result.err = capitalized(changed->why) + (trim(result.err).empty() ? "" : "\n" + result.err);
    if (result.code == 0) result.code = 1;
  }
  return result;
}

Result runPlain(const std::string& executable, const std::vector<std::string>& arguments, double timeout,
                std::vector<std::string> environment) {
  return fromProcess(platform::runProcess({.executable = executable,
                                           .arguments = arguments,
                                           .environment = std::move(environment),
                                           .timeout = timeout,
                                           .killGrace = killGrace}));
}

// `environment` with `folder` first on its PATH.
std::vector<std::string> withFolderFirst(std::vector<std::string> environment, const std::string& folder) {
  for (auto& entry : environment)
    if (hasName(entry, "PATH")) entry = "PATH=" + folder + (entry.size() > 5 ? ":" + entry.substr(5) : "");
  return environment;
}

// Git is checked here, where every git child starts, so that no caller can forget it.
Result runGit(const std::string& git, const std::vector<std::string>& arguments, double timeout,
              const std::vector<platform::ListedPath>& listed) {
  auto start = GitSafety::start(arguments, platform::resolvedPath(".").value_or("/"), listed);
  if (!start.folder) return {-1, "", start.refusal.value_or(Failure{}).why, false, start.repository};
  const auto refused = [&](const std::string& why) {
    return Result{-1, "", "Refused to run " + GitSafety::commandName(arguments) + ": " + why, false, start.repository};
  };
  if (neutralFolder() < 0) return refused("Orvane couldn't hold the root folder to start git in");
  // Held until git is done: the files it reads are removed with the last holder.
  const auto settings = GitUserConfig::filtered(git);
  if (const auto& undecided = settings->undecided; start.confined && undecided)
    return refused(undecided->said(homeForm(undecided->file)));
  // A wrapper's git runs in its place, and finds itself first where it looks for `git` to run its
  // own steps, as the wrapper would have it. Confined, git may execute git's own program alone; a
  // git that only reads runs a wrapper whose git can't be told, from the folder that holds no
  // repository.
  const auto program = gitProgram(git);
  if (start.confined && program.failure) return refused(program.failure->why);
  auto environment =
      GitUserConfig::leadingTo(start.confined ? confinedGitEnvironment() : readingGitEnvironment(), *settings);
  if (program.path != git) environment = withFolderFirst(std::move(environment), platform::parentPath(program.path));
  environment = gitEnvironment(program.path, start, GitSafety::pinned(std::move(environment), *start.folder));
  Result result = start.confined ? runConfined(program.path, start, timeout, std::move(environment), *settings)
                                 : runGitProcess(program.path, start, timeout, std::move(environment));
  result.repository = start.repository;
  return result;
}

// Why a tool that takes paths may not act on them: one holds another item than was listed.
std::optional<Failure> unlisted(const std::vector<platform::ListedPath>& listed) {
  for (const auto& entry : listed) {
    const auto reached = platform::HeldItem::reach(entry.path);
    if (!reached.held()) return Failure{homeSentence(reached.parent.failure())};
    if (reached.now != entry.identity) return Failure{homeForm(entry.path) + " is no longer what was listed"};
  }
  return std::nullopt;
}

}  // namespace

Result run(const std::string& executable, const std::vector<std::string>& arguments, double timeout,
           const std::vector<std::string>& withoutVariables, const std::vector<platform::ListedPath>& listed) {
  if (GitSafety::isGit(executable)) return runGit(executable, arguments, timeout, listed);
  if (auto why = unlisted(listed)) return {-1, "", capitalized(platform::lastComponent(executable)) + " wasn't run: " + why->why};
  return runPlain(executable, arguments, timeout, childEnvironment(withoutVariables));
}

namespace {

// An item a confined tool removes, held from before the tool starts.
struct HeldItem {
  std::string path;
  std::shared_ptr<const platform::Landlock::Anchor> folder;  // the item, when it is a folder
  std::shared_ptr<const platform::Landlock::Anchor> holder;  // else the folder it lies in

  static HeldItem hold(const std::string& path) {
    // A link is never held as a folder: what it leads to is not the item.
    HeldItem item{.path = path, .folder = platform::Landlock::Anchor::open(path)};
    if (!item.folder && platform::lexists(path)) item.holder = platform::Landlock::Anchor::open(platform::parentPath(path));
    return item;
  }

  // Removes what the tool couldn't of the item (see runConfined); whether it is gone. Where the
  // item's own entry stays, `error` is why.
  bool finish(int& error) const {
    if (folder) return folder->removeIfEmptyAt(path);
    if (holder) {
      error = holder->removeEntry(platform::lastComponent(path));
      return error == 0 && !platform::lexists(path);
    }
    return !platform::lexists(path);
  }
};

// `environment` with each of `settings` ("NAME=value") in place of what it had by that name.
std::vector<std::string> withSettings(std::vector<std::string> environment, const std::vector<std::string>& settings) {
  for (const auto& setting : settings) {
    const std::string name = setting.substr(0, setting.find('='));
    std::erase_if(environment, [&](const std::string& entry) { return hasName(entry, name); });
    environment.push_back(setting);
  }
  return environment;
}

}  // namespace

Result runConfined(const std::string& executable, const std::vector<std::string>& arguments, double timeout,
                   const Confinement& confinement) {
  const std::string tool = platform::lastComponent(executable);
  if (GitSafety::isGit(executable)) return {-1, "", "Git runs only where Orvane has checked its repository"};
  std::vector<HeldItem> held;
  platform::Landlock::Rules rules{.writableFiles = {"/dev/null"},
                                  .programs = {executable},
                                  .readableFiles = confinement.reads,
                                  .listable = confinement.lists};
  for (const auto& path : confinement.items) {
    held.push_back(HeldItem::hold(path));
    if (held.back().folder) rules.writable.push_back(held.back().folder);
  }
  auto made = platform::Landlock::Ruleset::make(rules);
  if (!made.ruleset) return {-1, "", capitalized(tool) + " wasn't run: " + made.failure->why};
  Result result = fromProcess(platform::runProcess({.executable = executable,
                                                    .arguments = arguments,
                                                    .environment = withSettings(confinedEnvironment(), confinement.environment),
                                                    .timeout = timeout,
                                                    .killGrace = killGrace,
                                                    .confinement = made.ruleset}));
  if (result.code == -1 || result.timedOut) return result;
  std::optional<std::string> left;
  int error = 0;
  for (const auto& item : held) {
    int kept = 0;
    if (!item.finish(kept) && !left) {
      left = item.path;
      error = kept;
    }
  }
  if (!left) return {0, result.out, "", false};
  // The tool may not remove a file item's own entry (its folder lies outside the rules): what kept
  // Orvane from removing it is the reason, not the tool's refusal.
  if (error != 0) return {1, result.out, *left + ": " + std::error_code(error, std::generic_category()).message(), false};
  if (result.code == 0) result = {1, result.out, capitalized(tool) + " left " + *left, false};
  return result;
}

Result askGit(const std::string& git, const std::vector<std::string>& arguments, double timeout) {
  const auto empty = platform::TemporaryFolder::make("orvane-git-ask");
  if (!empty)
    return {-1, "", "no folder could be made to run git in: " + std::error_code(errno, std::generic_category()).message()};
  const auto held = platform::HeldFolder::reach(empty->path());
  if (!held.held()) return {-1, "", homeSentence(held.failure())};
  auto made = platform::Landlock::Ruleset::make({.writableFiles = {"/dev/null"}, .programs = {git}});
  if (!made.ruleset) return {-1, "", made.failure->why};
  const std::vector<std::string> settings = {
      "HOME=" + empty->path(), "LC_ALL=C", "GIT_CEILING_DIRECTORIES=" + platform::parentPath(empty->path()),
      "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null", "XDG_CONFIG_HOME=/dev/null", "GIT_TERMINAL_PROMPT=0"};
  // Git goes to its empty folder through the descriptor held for it.
  std::vector<std::string> inEmpty = {"-C", platform::passedPath(0)};
  inEmpty.insert(inEmpty.end(), arguments.begin(), arguments.end());
  return fromProcess(platform::runProcess({.executable = git,
                                           .arguments = std::move(inEmpty),
                                           .environment = withSettings(confinedEnvironment(), settings),
                                           .timeout = timeout,
                                           .killGrace = killGrace,
                                           .confinement = made.ruleset,
                                           .folder = neutralFolder(),
                                           .passed = {held.fd()}}));
}

int neutralFolder() {
  static const platform::HeldFolder root = platform::HeldFolder::reach("/");
  return root.fd();
}

// A message shows what the tool said, not all of it: a tool may print the same line again and
// again (a wrapper announcing its version before each step), a progress line rewritten in place
// with carriage returns, or pages of output. Each line is shown once, as a terminal last showed it,
// at most `maxLines` of them and each cut at `maxLine` bytes, between characters.
std::string failureText(const Result& result) {
  constexpr std::size_t maxLines = 6, maxLine = 200;
  const std::string& said = trim(result.err).empty() ? result.out : result.err;
  std::vector<std::string> lines;
  bool more = false;
  for (std::size_t start = 0; start < said.size();) {
    const std::size_t end = std::min(said.find('\n', start), said.size());
    std::string_view raw = std::string_view(said).substr(start, end - start);
    start = end + 1;
    std::string line = trim(raw);  // a line ending in "\r\n" too
    if (const auto back = line.find_last_of('\r'); back != std::string::npos) line = trim(line.substr(back + 1));
    if (line.empty() || std::find(lines.begin(), lines.end(), line) != lines.end()) continue;
    if (lines.size() == maxLines) {
      more = true;
      break;
    }
    if (line.size() > maxLine) {
      std::size_t cut = maxLine;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
      line = line.substr(0, cut) + "…";
    }
    lines.push_back(std::move(line));
  }
  if (more) lines.push_back("…");
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace orvane::Shell
