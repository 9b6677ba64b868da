#include "core/GitUserConfig.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include "core/GitKeyRules.h"
#include "core/Shell.h"
#include "core/Wording.h"
#include "platform/Files.h"
#include "platform/Held.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace orvane::GitUserConfig {

struct Filtered::Written {
  std::unique_ptr<platform::TemporaryFolder> folder;
};

namespace {

// Git stops reading at this depth of nested includes; past this many files a configuration is
// taken as one Orvane can't read.
constexpr int deepestInclude = 10;
constexpr int mostIncludedFiles = 256;
constexpr std::size_t largestFile = 1024 * 1024;
constexpr double askTimeout = 10;

// A key whose rule leaves it to git, or that no rule names: git leaves out what it doesn't read,
// and git-lfs reads lfs.*, which git's own list doesn't name. Where the list couldn't be had, any
// such key may be one git reads.
Judgement unknown(const GitConfig::Key& key, const GitKeys::Known& known) {
  if (!known.listed)
    return {Kind::undecided, "may decide what git keeps, and Orvane can't tell what it keeps" +
                                 (known.failure ? " (" + known.failure->why + ")" : std::string())};
  if (key.section == "lfs" || known.listed->reads(key))
    return {Kind::undecided, "decides what git keeps, and Orvane can't tell what it keeps"};
  return {Kind::withheld, ""};
}

// Whether `path` leads to the system's /dev/null, links followed as git follows them: the same
// file, by its identity, whatever the path calls it.
bool isNullDevice(const std::string& path) {
  const auto target = platform::resolvedPath(path);
  if (!target) return false;
  const auto there = platform::HeldItem::reach(*target).now, null = platform::HeldItem::reach("/dev/null").now;
  return there && null && *there == *null;
}

// One word of a configuration file as git reads it back: quoted, with what git escapes escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += {'\\', c};
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\b') out += "\\b";
    else out += c;
  }
  return out + "\"";
}

// A setting of its own section, so that nothing before it changes what it means.
std::string line(const GitConfig::Key& key, const std::optional<std::string>& value) {
  std::string text = "[" + key.section + (key.subsection ? " " + quoted(*key.subsection) : "") + "]\n\t" + key.variable;
  return text + (value ? " = " + quoted(*value) : "") + "\n";
}

// An includeIf condition as it reads from another file: a gitdir pattern relative to the including
// file's folder ("./") named from the root; git reads every other condition the same anywhere.
std::string movedCondition(const std::string& condition, const std::string& includingFile) {
  for (const std::string kind : {"gitdir:", "gitdir/i:"})
    if (condition.starts_with(kind + "./"))
      return kind + platform::parentPath(includingFile) + "/" + condition.substr(kind.size() + 2);
  return condition;
}

// A setting git is given at command scope, as the user's environment gave it to theirs: one that
// passed, or an include of a file of the user's, which is written filtered as a file of its own
// (`text`) and named by its path once it is written.
struct Command {
  std::string key;
  std::optional<std::string> value;
  std::optional<std::size_t> text;

  bool operator==(const Command&) const = default;
};

// Where what passes of a file goes: into one of the texts written, or to command scope (the
// environment's settings and what their includes read in their place).
constexpr std::size_t commandScope = static_cast<std::size_t>(-1);

std::string textName(std::size_t text) { return text == 0 ? "config" : std::to_string(text) + ".config"; }

// The user's files read in git's order, their settings judged: what passes written out as the
// text of a configuration file, an includeIf's file as a file of its own beside it (named relative
// to it, so the texts say the same wherever they are written); then what the environment gives
// git at command scope, judged the same way.
struct Reader {
  std::string home;
  GitKeys::Known known;  // what the git they are for reads
  std::vector<std::string> texts = {""};
  std::vector<Command> command;
  std::optional<Undecided> undecided;
  std::vector<GitConfig::Found> honoured;
  int budget = mostIncludedFiles;

  void refuse(const std::string& why, const std::string& file) {
    if (!undecided) undecided = Undecided{std::nullopt, why, file};
  }

  void file(const std::string& path, int depth, std::size_t into) {
    if (--budget < 0) return refuse("your git settings include more files than Orvane reads", path);
    auto read = platform::readWholeFile(path, largestFile);
    if (read.failure == platform::ReadFailure::missing) return;  // git reads a missing file as empty
    // And /dev/null (GIT_CONFIG_GLOBAL=/dev/null, a ~/.gitconfig linked there): the one file that is
    // no regular file which the user's settings are read from, since it reads as nothing.
    if (read.failure == platform::ReadFailure::notRegularFile && isNullDevice(path)) return;
    if (!read.contents) return refuse("your git settings couldn't be read", path);
    auto parsed = GitConfig::parse(*read.contents);
    if (parsed.errorLine)
      return refuse("your git settings aren't valid git configuration (line " + std::to_string(*parsed.errorLine) + ")", path);
    for (const auto& setting : parsed.settings) this->setting(setting, path, depth, into);
  }

  // The environment's settings, each named by the variable it came from ("the environment's
  // GIT_CONFIG_PARAMETERS"). Git takes an include there only of a file named from the root or the
  // home, and a gitdir condition only from the root or anywhere.
  void environment(const GitConfig::Read& read) {
    const auto origin = [](const std::string& variable) { return "the environment's " + variable; };
    for (const auto& found : read.settings) {
      const auto key = GitConfig::split(found.key);
      if (key && GitConfig::isInclude(*key) && relative(found.value, *key)) {
        if (!undecided) undecided = Undecided{found.key, "names a file from no folder, which git refuses there", origin(found.file)};
        continue;
      }
      setting({found.key, found.value}, origin(found.file), 0, commandScope);
    }
    if (read.failure) refuse(read.failure->why, origin(read.failedFile));
  }

 private:
  static bool relative(const std::optional<std::string>& value, const GitConfig::Key& key) {
    if (!value || value->empty() || (value->front() != '/' && value->front() != '~')) return true;
    const std::string condition = key.subsection.value_or("");
    return condition.starts_with("gitdir:./") || condition.starts_with("gitdir/i:./");
  }

  void setting(const GitConfig::Setting& setting, const std::string& origin, int depth, std::size_t into) {
    auto key = GitConfig::split(setting.key);
    if (key && GitConfig::isInclude(*key)) return include(setting, *key, origin, depth, into);
    auto judged = judge(setting.key, setting.value, known);
    if (judged.kind == Kind::undecided && !undecided) undecided = Undecided{setting.key, judged.why, origin};
    if (judged.kind != Kind::honoured) return;
    if (into == commandScope) command.push_back({setting.key, setting.value, std::nullopt});
    else texts[into] += line(*key, setting.value);
    honoured.push_back({setting.key, setting.value, origin});
  }

  void include(const GitConfig::Setting& setting, const GitConfig::Key& key, const std::string& path, int depth,
               std::size_t into) {
    auto target = setting.value ? GitConfig::includeTarget(*setting.value, path, home) : std::nullopt;
    if (!target) return refuse("Orvane can't tell which file your git setting " + setting.key + " names", path);
    if (depth + 1 > deepestInclude) return refuse("your git settings' includes nest deeper than git follows them", path);
    // What an include names is read in its place.
    if (!key.subsection) return file(*target, depth + 1, into);
    const std::size_t own = texts.size();
    texts.emplace_back();
    file(*target, depth + 1, own);
    const std::string condition = movedCondition(*key.subsection, path);
    if (into == commandScope) command.push_back({"includeif." + condition + ".path", std::nullopt, own});
    else texts[into] += "[includeIf " + quoted(condition) + "]\n\tpath = " + quoted(textName(own)) + "\n";
  }
};

// A variable of the environment Orvane started in, absent where it is unset: git tells an empty one
// from one that isn't there (GIT_CONFIG_GLOBAL= reads no global file at all).
std::optional<std::string> variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// As git reads GIT_CONFIG_NOSYSTEM: a boolean.
bool noSystem() {
  const char* value = std::getenv("GIT_CONFIG_NOSYSTEM");
  return value && !GitConfig::isFalse(std::string(value));
}

// The system's file that `git` reads. A git that can say (2.42 and later) is asked; an older one was
// built with it at $(prefix)/etc/gitconfig, or /etc/gitconfig for the prefix /usr, which its
// exec-path ($(prefix)/libexec/git-core, or a folder below /usr for a distribution's) tells.
std::optional<std::string> systemFile(const std::string& git) {
  // In a folder of its own, so that git finds no repository around it to read settings from.
  auto empty = platform::TemporaryFolder::make("orvane-git-var");
  if (!empty) return std::nullopt;
  const auto held = platform::HeldFolder::reach(empty->path());
  if (!held.held()) return std::nullopt;
  const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + empty->path(), "LC_ALL=C",
                                                "GIT_CEILING_DIRECTORIES=" + platform::parentPath(empty->path()),
                                                "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null"};
  const auto ask = [&](std::vector<std::string> arguments) {
    // Started away from every repository, and sent to the empty folder through its descriptor.
    arguments.insert(arguments.begin(), {"-C", platform::passedPath(0)});
    auto asked = platform::runProcess({.executable = git,
                                       .arguments = std::move(arguments),
                                       .environment = environment,
                                       .timeout = askTimeout,
                                       .killGrace = 1,
                                       .folder = Shell::neutralFolder(),
                                       .passed = {held.fd()}});
    std::string said = trim(asked.out, "\r\n");
    return asked.status == 0 && !asked.timedOut && !asked.launchError && said.starts_with("/") ? said : "";
  };
  if (auto said = ask({"var", "GIT_CONFIG_SYSTEM"}); !said.empty()) return said;
  const std::string exec = ask({"--exec-path"});
  constexpr std::string_view ownFolder = "/libexec/git-core";
  if (exec.ends_with(ownFolder)) {
    const std::string prefix = exec.substr(0, exec.size() - ownFolder.size());
    return prefix == "/usr" || prefix.empty() ? "/etc/gitconfig" : prefix + "/etc/gitconfig";
  }
  if (exec.starts_with("/usr/")) return "/etc/gitconfig";
  return std::nullopt;
}

// What a cached configuration was made from.
struct Made {
  std::string git;
  std::string environment;
  std::vector<std::string> texts;
  std::vector<Command> command;
  std::optional<std::string> undecided;  // as said, the file named whole
  std::shared_ptr<const Filtered> filtered;
};

std::optional<std::string> said(const std::optional<Undecided>& undecided) {
  return undecided ? std::optional(undecided->said(undecided->file)) : std::nullopt;
}

std::shared_ptr<const Filtered> written(Reader reader) {
  auto result = std::make_shared<Filtered>();
  result->undecided = std::move(reader.undecided);
  result->honoured = std::move(reader.honoured);
  auto folder = platform::TemporaryFolder::make("orvane-git");
  const auto unwritten = [&](int error) {
    result->files.clear();
    if (!result->undecided)
      result->undecided = Undecided{std::nullopt,
                                    "Orvane couldn't write the settings git runs with: " + std::string(std::strerror(error)),
                                    folder ? folder->path() : "/tmp"};
    return result;
  };
  if (!folder) return unwritten(errno);
  for (std::size_t i = 0; i < reader.texts.size(); ++i) {
    if (auto done = folder->write(textName(i), reader.texts[i]); !done) return unwritten(done.error);
    result->files.push_back(platform::joinPath(folder->path(), textName(i)));
  }
  for (const auto& setting : reader.command)
    result->commandScope.push_back({setting.key, setting.text ? result->files[*setting.text] : setting.value});
  auto kept = std::make_shared<Filtered::Written>();
  kept->folder = std::move(folder);
  result->written = std::move(kept);
  return result;
}

}  // namespace

Judgement judge(const std::string& key, const std::optional<std::string>& value, const GitKeys::Known& known) {
  auto parts = GitConfig::split(key);
  if (!parts) return {Kind::undecided, "isn't a key Orvane can read"};
  // The rules come first: a key known to run a command stays left out, and one that keeps data
  // honoured, whether or not the git's list names it.
  const auto* rule = GitKeyRules::find(*parts);
  if (rule && rule->user.kind) {
    const auto& user = rule->user;
    if (user.kind == Kind::undecided || (user.accepts && !user.accepts(value))) return {Kind::undecided, std::string(user.why)};
    return {*user.kind, ""};
  }
  return unknown(*parts, known);
}

std::string Undecided::said(const std::string& shown) const {
  return key ? "your setting " + *key + " in " + shown + " " + why : why + " (" + shown + ")";
}

Locations locate(const std::string& git) {
  // Where git was built to read the system's settings doesn't change while Orvane runs.
  static std::mutex mutex;
  static std::map<std::string, std::optional<std::string>> systemFiles;
  Locations found;
  // A variable set to nothing names no file, which git reads as empty.
  const auto named = [&](const std::string& file) {
    if (!file.empty()) found.files.push_back(file);
  };
  if (!noSystem()) {
    if (const auto system = variable("GIT_CONFIG_SYSTEM")) {
      named(*system);
    } else {
      std::optional<std::string> file;
      {
        std::lock_guard guard(mutex);
        auto known = systemFiles.find(git);
        if (known == systemFiles.end()) known = systemFiles.emplace(git, systemFile(Shell::gitProgram(git).path)).first;
        file = known->second;
      }
      if (file) found.files.push_back(*file);
      else found.failure = Failure{"Orvane can't tell where " + homeForm(git) + " reads the system's git settings"};
    }
  }
  if (const auto global = variable("GIT_CONFIG_GLOBAL")) {
    named(*global);
    return found;
  }
  // Without HOME git looks for no file of the user's there (nor, without XDG_CONFIG_HOME, for the XDG one).
  const bool home = variable("HOME").has_value();
  const std::string xdg = variable("XDG_CONFIG_HOME").value_or("");
  if (!xdg.empty()) named(xdg + "/git/config");
  else if (home) named(platform::joinPath(platform::homeDir(), ".config/git/config"));
  if (home) named(platform::joinPath(platform::homeDir(), ".gitconfig"));
  return found;
}

std::shared_ptr<const Filtered> filtered(const std::string& git) {
  static std::mutex mutex;
  static Made made;
  const auto where = locate(git);
  Reader reader{.home = platform::homeDir(), .known = GitKeys::of(git)};
  for (const auto& file : where.files) reader.file(file, 0, 0);
  if (where.failure) reader.refuse(where.failure->why, git);
  reader.environment(GitConfig::fromEnvironment(variable));
  const std::string environment = joined(where.files, "\n") + "\n" + reader.home;
  std::lock_guard guard(mutex);
  const bool same = made.filtered && made.git == git && made.environment == environment && made.texts == reader.texts &&
                    made.command == reader.command && made.undecided == said(reader.undecided);
  if (!same) {
    made = {git, environment, reader.texts, reader.command, said(reader.undecided), nullptr};
    made.filtered = written(std::move(reader));
  }
  return made.filtered;
}

std::vector<std::string> leadingTo(std::vector<std::string> environment, const Filtered& filtered) {
  std::vector<std::string> settings = {
      "GIT_CONFIG_GLOBAL=" + (filtered.files.empty() ? std::string("/dev/null") : filtered.files.front()),
      "GIT_CONFIG_NOSYSTEM=1", "XDG_CONFIG_HOME=/dev/null"};
  if (!filtered.commandScope.empty()) {
    std::vector<std::string> words;
    for (const auto& setting : filtered.commandScope) words.push_back(GitConfig::parameterWord(setting.key, setting.value));
    settings.push_back("GIT_CONFIG_PARAMETERS=" + joined(words, " "));
  }
  const auto named = [](const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
  };
  std::erase_if(environment, [&](const std::string& entry) {
    for (const char* name : {"GIT_CONFIG_GLOBAL", "GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_SYSTEM", "XDG_CONFIG_HOME", "SUDO_UID",
                             "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT"})
      if (named(entry, name)) return true;
    return entry.starts_with("GIT_CONFIG_KEY_") || entry.starts_with("GIT_CONFIG_VALUE_");
  });
  for (const auto& setting : settings) environment.push_back(setting);
  if (const std::string uid = variable("SUDO_UID").value_or(""); !uid.empty()) environment.push_back("SUDO_UID=" + uid);
  return environment;
}

}  // namespace orvane::GitUserConfig
