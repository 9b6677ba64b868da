#pragma once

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

}  // namespace orvane::GitConfig
