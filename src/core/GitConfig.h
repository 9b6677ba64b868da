#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Failure.h"

// Orvane's own reader of git's configuration files. Whether git may run on a repository found on
// disk is decided from what its configuration sets, before git is started, so the files are read
// here the way git reads them rather than by asking git.
namespace orvane::GitConfig {

// One setting as git hands it on: the key with its section and variable in lower case, a quoted
// subsection as written and a legacy "[section.sub]" one in lower case; the value absent for a
// bare key (which git reads as true).
struct Setting {
  std::string key;
  std::optional<std::string> value;

  bool operator==(const Setting&) const = default;
};

struct Parsed {
  std::vector<Setting> settings;
  std::optional<int> errorLine;  // the line git would stop at; settings then hold what came before
};

// The settings of one file's text, with git's syntax: sections, "key = value", bare keys, quoting,
// escapes, continued lines and comments.
Parsed parse(std::string_view text);

// A key split as git's own readers split it: section up to the first dot, variable after the last.
struct Key {
  std::string section;
  std::optional<std::string> subsection;
  std::string variable;
};
std::optional<Key> split(const std::string& key);

// Whether git reads the value as false ("false", "no", "off", "" or a number equal to 0). A value
// that is neither true nor false makes git stop, which counts as not false here.
bool isFalse(const std::optional<std::string>& value);

// include.path and includeIf.<condition>.path.
bool isInclude(const Key& key);

// The file an include names: a relative path from the folder of the including file, "~" and "~/"
// from `home`. Absent when git would expand it from something Orvane can't know ("~user/",
// "%(prefix)/") or it is empty.
std::optional<std::string> includeTarget(const std::string& value, const std::string& includingFile,
                                         const std::string& home);

// One setting found by `read`, with the file it was read from.
struct Found {
  std::string key;
  std::optional<std::string> value;
  std::string file;
};

struct Read {
  std::vector<Found> settings;
  std::optional<Failure> failure;  // set when the settings can't be known: what went wrong
  std::string failedFile;          // the file it went wrong in
};

// Every setting of the file at `path` and of the files its includes name, conditional ones
// whatever their condition (reading more can only refuse more). A missing file reads as empty, as
// git treats it; one that exists but is no regular file, is too large, can't be read or isn't git
// configuration is a failure, and so are includes nested deeper than git follows them.
Read read(const std::string& path, const std::string& home);

// Git's own form of a key it is given on its command line or in its environment: section and
// variable in lower case, the subsection as written. Absent where git refuses the key: no section
// or variable, a section or variable of other characters than letters, digits and "-", a variable
// that doesn't begin with a letter, a line break in the subsection.
std::optional<std::string> canonicalKey(std::string_view key);

// The settings git reads from its environment, at command scope above every file, in its order:
// GIT_CONFIG_COUNT's pairs (GIT_CONFIG_KEY_<n>, GIT_CONFIG_VALUE_<n>), then the words of
// GIT_CONFIG_PARAMETERS, where `git -c` leaves them for the programs it starts ('key'='value',
// 'key'= for a bare key, or the older 'key=value'). Each setting's `file` is the variable it came
// from. Where git would refuse them (and run no command at all), `failure` says so and
// `failedFile` names the variable. `variable` gives a variable's value, absent where it is unset.
Read fromEnvironment(const std::function<std::optional<std::string>(const std::string& name)>& variable);

// One setting as a word of GIT_CONFIG_PARAMETERS, which git reads back as it was: 'key'='value',
// or 'key'= for a bare key.
std::string parameterWord(const std::string& key, const std::optional<std::string>& value);

}  // namespace orvane::GitConfig
