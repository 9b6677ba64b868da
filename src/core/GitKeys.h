#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GitConfig.h"
#include "platform/Failure.h"

// The settings a git reads, as that git lists them itself (`git help --config`): the keys its own
// documentation names, with a placeholder where the user chooses a name (`branch.<name>.remote`,
// `url.<base>.insteadOf`, `pager.<cmd>`) and a wildcard where any variable goes (`alias.*`,
// `http.<url>.*`). A key on no line of it is one that git reads nowhere: a setting kept in the same
// file for another program (gh's [github], a pager's [delta]). Asked of the git that runs, so that
// a newer git's keys count as soon as the user has it, and no list of Orvane's ages.
namespace orvane::GitKeys {

class Listed {
 public:
  // The list as `git help --config` prints it, its lines that are no key passed over (a closing
  // hint, an includeIf condition); absent when it names no key at all, which no git that answers
  // the question prints.
  static std::optional<Listed> parse(std::string_view listing);

  // Whether git reads `key` (as GitConfig::split gives it): a line names its section and its
  // variable, in any case (git folds both), and its subsection where the line has a placeholder or a
  // wildcard there, or exactly as the line writes it (git compares such a subsection whole).
  bool reads(const GitConfig::Key& key) const;

 private:
  enum class Sub { none, any, exactly };
  struct Line {
    std::string section;   // lower case
    Sub subsection = Sub::none;
    std::string named;     // the subsection, for Sub::exactly
    std::string variable;  // lower case; empty for a placeholder or wildcard
    // "alias.*": taken for every key of the section, with a subsection or without, as a git whose
    // list names no other form may still read one; counting a key as read only keeps it undecided.
    bool orAnySubsection = false;
  };
  std::vector<Line> lines_;
};

// What `git` (a path) lists: the git it runs, where it is a wrapper (Shell::gitProgram). Asked once
// per process for each program, known by its identity (a git updated at the same path is asked
// again), run as Shell::askGit runs git: confined, in an empty folder, reading no settings. Where
// it can't answer, `listed` is null and `failure` says why.
struct Known {
  std::shared_ptr<const Listed> listed;
  std::optional<Failure> failure;
};
Known of(const std::string& git);

}  // namespace orvane::GitKeys
