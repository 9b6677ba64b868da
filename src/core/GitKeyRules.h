#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GitConfig.h"

// What Orvane makes of each git configuration key, wherever git may find it: in the configuration
// of a repository found on disk (git starts there only when every key set passes), in the user's
// own settings (which reach git through a filter), and at command scope (an override in every git
// child's environment, which wins over every file git reads). One rule says all three for a key or
// a family of keys, so that a key that runs a command is seen to be kept from git in every place,
// and one that keeps data to reach it wherever it may.
namespace orvane::GitKeyRules {

using Accepts = bool (*)(const std::optional<std::string>&);

// In a repository's own configuration: only keys known to run nothing pass; every other key,
// today's and tomorrow's, keeps git from running there at all.
struct InRepository {
  bool allowed = false;
  Accepts accepts = nullptr;  // where set, only the values it accepts pass
};

// What becomes of a setting of the user's.
enum class Kind {
  honoured,   // git is given it: it keeps data, or is a switch of git's own that runs nothing
  withheld,   // git isn't given it, and nothing is lost without it: it runs a command, reaches out,
              // bears on nothing Orvane's git does, or is a key git doesn't read at all
  undecided,  // neither: git would keep less without it, or git reads it and Orvane doesn't know it
};

// In the user's own settings. A rule without a kind leaves the key to the list of the keys the git
// that runs reads (GitUserConfig::judge).
struct ForUser {
  std::optional<Kind> kind;
  Accepts accepts = nullptr;  // where set, an honoured key whose value it refuses is undecided
  std::string_view why;       // for undecided: why, after "your setting <key> in <file> "
};

// At command scope: what a git child is given for the key whatever its files say (`always`), or
// where its configuration sets the key (`whereSet`: a driver, helper or alias of any name).
struct AtCommand {
  enum class When { never, always, whereSet };
  When when = When::never;
  std::string_view value;
};

enum class Sub { none, any, either };  // whether the key has a "<name>" part

struct Rule {
  std::string_view section;   // as git's documentation writes it; git reads it in any case
  Sub subsection;
  std::string_view variable;  // likewise; "*" for every variable
  InRepository repository;
  ForUser user;
  AtCommand command;
};

// The first rule that names `key` (section and variable in any case, as git reads them, a
// subsection as written, an empty one a subsection too); null where none does.
const Rule* find(const GitConfig::Key& key);

// Every rule, in order: what is set at command scope in every git child is read from here.
const std::vector<Rule>& all();

}  // namespace orvane::GitKeyRules
