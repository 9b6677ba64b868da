/*
 * Checks the git configuration reader against case tables and against git itself. Each parse case
 * pairs a text with the settings expected in order, or with the line where reading stops. The same
 * table is run through GitConfig::parse and, where /usr/bin/git exists, through each git that
 * gitsCompared returns, comparing whether each failed, the failing line and the settings. Other
 * tests cover splitting keys, false values, include targets, reading files through their includes
 * and their failures, and command-scope settings taken from GIT_CONFIG_* variables, also compared
 * with git. Git always runs with a fixed PATH, a HOME that doesn't exist and
 * GIT_CONFIG_NOSYSTEM=1, so it reads only the text or environment under test.
 */
#include "core/GitConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures/CurrentGit.h"
#include "fixtures/Fixtures.h"
#include "platform/Held.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace orvane {
namespace {

using GitConfig::Setting;
using testing::TempDir;

// One parse case: a text, the settings the reader must return in file order, and the 1-based line
// where it must stop, if any.
struct ParseCase {
  std::string name;
  std::string text;
  std::vector<Setting> settings;
  std::optional<int> errorLine;
};

// A function-local static, so the table is built once and shared by the parse test and the
// comparison with git. In "continued line", "one " plus the two blanks after the backslash-newline
// gives "one   two".
const std::vector<ParseCase>& parseCases() {
  static const std::vector<ParseCase> cases = {
      {"sections and keys fold case", "[Core]\n\tBare = false\n", {{"core.bare", "false"}}, std::nullopt},
      {"quoted subsection keeps case", "[remote \"Origin\"]\nurl = /x\n", {{"remote.Origin.url", "/x"}}, std::nullopt},
      {"legacy subsection folds case", "[Remote.Origin]\nURL=/x\n", {{"remote.origin.url", "/x"}}, std::nullopt},
      {"bare key", "[a]\nflag\nother=1\n", {{"a.flag", std::nullopt}, {"a.other", "1"}}, std::nullopt},
      {"key after the header on one line", "[core] bare = true\n", {{"core.bare", "true"}}, std::nullopt},
      {"comments", "; one\n# two\n[a] ; three\nb = c # four\nd = e;five\n", {{"a.b", "c"}, {"a.d", "e"}}, std::nullopt},
      {"quotes keep blanks and comment signs", "[a]\nb = \" x ; y # \"z\n", {{"a.b", " x ; y # z"}}, std::nullopt},
      {"escapes", "[a]\nb = 1\\t2\\n3\\\"4\\\\5\\b\n", {{"a.b", "1\t2\n3\"4\\5\b"}}, std::nullopt},
      {"continued line", "[a]\nb = one \\\n  two\n", {{"a.b", "one   two"}}, std::nullopt},
      {"continued inside quotes", "[a]\nb = \"one\\\ntwo\"\n", {{"a.b", "onetwo"}}, std::nullopt},
      {"blanks trimmed outside", "[a]\nb =   x  y  \t\nc =\n", {{"a.b", "x  y"}, {"a.c", ""}}, std::nullopt},
      {"CR LF line ends", "[a]\r\nb = 1\r\nc\r\n", {{"a.b", "1"}, {"a.c", std::nullopt}}, std::nullopt},
      {"byte order mark", "\xEF\xBB\xBF[a]\nb = 1\n", {{"a.b", "1"}}, std::nullopt},
      {"subsection escapes", "[a \"x\\\"y\\\\z\\w\"]\nk = 1\n", {{"a.x\"y\\zw.k", "1"}}, std::nullopt},
      {"no newline at the end", "[a]\nb = 1", {{"a.b", "1"}}, std::nullopt},
      {"dashes and digits in names", "[a-b]\nc-1 = x\n", {{"a-b.c-1", "x"}}, std::nullopt},
      {"quote left open", "[a]\nb = \"open\nc = 1\n", {}, 2},
      {"unknown escape", "[a]\nx = 1\nb = \\q\n", {{"a.x", "1"}}, 3},
      {"header not closed", "[a\nb = 1\n", {}, 1},
      {"text after the subsection", "[a \"x\"y]\nb = 1\n", {}, 1},
      {"empty header", "[]\nb = 1\n", {}, 1},
      {"key starting with a digit", "[a]\n1b = 1\n", {}, 2},
      {"bare key followed by a comment", "[a]\nb # c\n", {}, 2},
      {"partial byte order mark", "\xEF\xBB[a]\n", {}, 1},
  };
  return cases;
}

TEST(GitConfigParse, ReadsWhatGitReads) {
  for (const auto& c : parseCases()) {
    SCOPED_TRACE(c.name);
    // The whole text is parsed at once; both the settings and errorLine come back in the one
    // result.
    auto parsed = GitConfig::parse(c.text);
    EXPECT_EQ(parsed.settings, c.settings);
    EXPECT_EQ(parsed.errorLine, c.errorLine);
  }
}

// The gits Orvane's readers are compared with: the system's, and the current one where it can be
// unpacked into `dir`. None where git isn't installed.
std::vector<std::string> gitsCompared(const TempDir& dir) {
  // Only /usr/bin/git is looked for; an empty list makes the callers skip their test.
  if (!testing::exists("/usr/bin/git")) return {};
  std::vector<std::string> gits = {"/usr/bin/git"};
  // unpackCurrentGit returns a reason only when it fails, and then only the system git is
  // compared.
  if (auto why = testing::unpackCurrentGit(dir / "git")) std::cerr << "only the system git compared: " << *why << "\n";
  else gits.push_back(dir / "git");
  return gits;
}

// What `git config --file <f> --list -z` makes of a file: settings, or the line it stopped at.
GitConfig::Parsed listedByGit(const std::string& git, const std::string& file) {
  // A HOME that doesn't exist and GIT_CONFIG_NOSYSTEM keep git from adding global or system
  // settings, so only `file` is listed.
  auto run = platform::runProcess({.executable = git,
                                   .arguments = {"config", "--file", file, "--list", "-z"},
                                   .environment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "GIT_CONFIG_NOSYSTEM=1"},
                                   .timeout = 30});
  GitConfig::Parsed parsed;
  // On failure the number after " line " in git's message is taken (6 is the length of " line ");
  // -1 when no line is named, which no reader line can equal.
  if (run.status != 0) {
    auto at = run.err.find(" line ");
    parsed.errorLine = at == std::string::npos ? -1 : std::atoi(run.err.c_str() + at + 6);
    return parsed;
  }
  std::size_t start = 0;
  // With -z each record ends in NUL, and the key is split from its value at the first newline. For
  // example "a.b\n1\0a.f\0" gives a.b = "1" and a.f with no value, which is a bare key.
  for (auto end = run.out.find('\0'); end != std::string::npos; start = end + 1, end = run.out.find('\0', start)) {
    std::string record = run.out.substr(start, end - start);
    auto newline = record.find('\n');
    if (newline == std::string::npos) parsed.settings.push_back({record, std::nullopt});
    else parsed.settings.push_back({record.substr(0, newline), record.substr(newline + 1)});
  }
  return parsed;
}

// The same texts read by git itself, the system's and the current one: Orvane's reader must see
// the keys git sees, or a key could pass unseen.
TEST(GitConfigParse, AgreesWithGit) {
  TempDir dir;
  const auto gits = gitsCompared(dir);
  if (gits.empty()) GTEST_SKIP() << "git is not installed in /usr/bin";
  for (const auto& git : gits) {
    for (const auto& c : parseCases()) {
      SCOPED_TRACE(git + ": " + c.name);
      testing::writeFile(dir / "config", c.text);
      auto byGit = listedByGit(git, dir / "config");
      auto ours = GitConfig::parse(c.text);
      // Whether each failed is always compared; settings are compared only when both succeed and
      // lines only when both fail, so settings read before an error are never checked against git.
      EXPECT_EQ(ours.errorLine.has_value(), byGit.errorLine.has_value());
      if (!ours.errorLine && !byGit.errorLine) {
        EXPECT_EQ(ours.settings, byGit.settings);
      } else if (ours.errorLine && byGit.errorLine) {
        EXPECT_EQ(*ours.errorLine, *byGit.errorLine);
      }
    }
  }
}

TEST(GitConfigParse, KeysAndValues) {
  // Everything between the first and the last dot is the subsection, so the dots, colon and
  // slashes of "gitdir:~/work/" stay in it; the section keeps its case here.
  auto key = GitConfig::split("includeIf.gitdir:~/work/.path");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->section, "includeIf");
  EXPECT_EQ(key->subsection, "gitdir:~/work/");
  EXPECT_EQ(key->variable, "path");
  EXPECT_FALSE(GitConfig::split("core.bare")->subsection);
  // A key with no dot, an empty section or an empty variable doesn't split.
  for (const char* bad : {"nosection", ".x", "a."}) EXPECT_FALSE(GitConfig::split(bad)) << bad;

  // Falsehood ignores case, and an empty value or a zero written as "00" counts as false; any
  // other text, even "maybe", doesn't.
  for (const char* no : {"false", "No", "OFF", "", "0", "00"}) EXPECT_TRUE(GitConfig::isFalse(std::string(no))) << no;
  for (const char* yes : {"true", "1", "yes", "maybe"}) EXPECT_FALSE(GitConfig::isFalse(std::string(yes))) << yes;
  EXPECT_FALSE(GitConfig::isFalse(std::nullopt));  // a bare key is true

  // Relative paths are joined to the including file's folder without folding "..", and "~" takes
  // the home passed in. "~other", "%(prefix)" and an empty value give no target.
  const struct {
    std::string value;
    std::optional<std::string> target;
  } includes[] = {
      {"extra.conf", "/repo/.git/extra.conf"},
      {"../shared/x", "/repo/.git/../shared/x"},
      {"/etc/x", "/etc/x"},
      {"~/x", "/home/me/x"},
      {"~", "/home/me"},
      {"~other/x", std::nullopt},
      {"%(prefix)/etc/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : includes)
    EXPECT_EQ(GitConfig::includeTarget(c.value, "/repo/.git/config", "/home/me"), c.target) << c.value;
}

// Includes are followed from where the including file lies, whatever their condition; what can't
// be read leaves the settings unknown, but a missing file is nothing, as for git.
TEST(GitConfigRead, FollowsIncludes) {
  TempDir dir;
  testing::ScopedEnv home("HOME", dir / "home");
  const std::string git = dir / "repo/.git";
  testing::writeFile(git + "/config",
                     "[core]\nbare = false\n[include]\npath = extra.conf\npath = missing.conf\n"
                     "[includeIf \"gitdir:/nowhere/\"]\npath = ~/cond.conf\n");
  testing::writeFile(git + "/extra.conf", "[alias]\nx = !touch\n[include]\npath = sub/deeper.conf\n");
  testing::writeFile(git + "/sub/deeper.conf", "[user]\nname = me\n");
  testing::writeFile(dir / "home/cond.conf", "[hook \"x\"]\ncommand = touch\n");
  auto read = GitConfig::read(git + "/config", dir / "home");
  EXPECT_FALSE(read.failure);
  std::vector<std::string> found;
  for (const auto& setting : read.settings) found.push_back(setting.key + " @ " + setting.file.substr(dir.path().size()));
  // Each included file's settings follow the include.path that names it, so deeper.conf comes
  // before config's second include.path. missing.conf adds nothing, and ~/cond.conf is read
  // although its gitdir condition can't match; section names are folded, as in includeif.
  EXPECT_EQ(found, (std::vector<std::string>{
                       "core.bare @ /repo/.git/config", "include.path @ /repo/.git/config",
                       "alias.x @ /repo/.git/extra.conf", "include.path @ /repo/.git/extra.conf",
                       "user.name @ /repo/.git/sub/deeper.conf", "include.path @ /repo/.git/config",
                       "includeif.gitdir:/nowhere/.path @ /repo/.git/config", "hook.x.command @ /home/cond.conf"}));
  // A top-level file that doesn't exist yields no settings and no failure.
  EXPECT_TRUE(GitConfig::read(dir / "no/such/config", dir / "home").settings.empty());
  EXPECT_FALSE(GitConfig::read(dir / "no/such/config", dir / "home").failure);
}

TEST(GitConfigRead, WhatCantBeReadIsAFailure) {
  TempDir dir;
  // The config is written in `dir` and read with `dir` as the home, which is why failures name
  // files as "~/...".
  auto failureOf = [&](const std::string& config) {
    testing::writeFile(dir / "config", config);
    return GitConfig::read(dir / "config", dir.path()).failure;
  };
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  testing::makeDirs(dir / "folder");
  // One byte past 1 MiB of comment characters, which the reader must refuse as unreadable.
  testing::writeFile(dir / "big", std::string(1024 * 1024 + 1, '#'));
  // A chain of includes ten deep is what git follows; eleven is past it, and so is a loop.
  for (int i = 1; i <= 11; ++i)
    testing::writeFile(dir / ("chain" + std::to_string(i)), i < 11 ? "[include]\npath = chain" + std::to_string(i + 1) + "\n" : "");
  testing::writeFile(dir / "loop", "[include]\npath = loop\n");

  EXPECT_FALSE(failureOf("[include]\npath = chain2\n"));  // the tenth include is chain11
  // A file below the home (here the folder itself) is named as the user writes it.
  const struct {
    std::string config;
    std::string failure;
  } cases[] = {
      {"[include]\npath = fifo\n", "~/fifo couldn't be read"},
      {"[include]\npath = folder\n", "~/folder couldn't be read"},
      {"[include]\npath = big\n", "~/big couldn't be read"},
      {"[include]\npath = chain1\n", "includes nest deeper than git follows them"},
      {"[include]\npath = loop\n", "includes nest deeper than git follows them"},
      {"[include]\npath\n", "an include in ~/config names no file Orvane can find"},
      {"[include]\npath = ~someone/x\n", "an include in ~/config names no file Orvane can find"},
      {"[a]\nb = \"\n", "~/config isn't valid git configuration (line 2)"},
  };
  // Each failure is compared as a whole message built from the expected text.
  for (const auto& c : cases) EXPECT_EQ(failureOf(c.config), Failure{c.failure}) << c.config;
}

// What the user's environment gives git at command scope: GIT_CONFIG_COUNT's pairs first, then
// GIT_CONFIG_PARAMETERS in either of the forms `git -c` has written. Where git would refuse the
// environment, it runs no command at all.
struct EnvironmentCase {
  std::string name;
  std::vector<std::string> variables;  // "NAME=value"
  // Keys fold their section and variable but keep the subsection, so "Remote.Origin.URL" becomes
  // "remote.Origin.url".
  std::vector<GitConfig::Found> settings;
  // Settings read before the failing variable are still expected, as in "a pair that isn't there",
  // where pair 0 is kept and GIT_CONFIG_VALUE_1 is named.
  std::optional<std::string> failedVariable;
};

const std::vector<EnvironmentCase>& environmentCases() {
  static const std::vector<EnvironmentCase> cases = {
      {"pairs, the section and the variable folded",
       {"GIT_CONFIG_COUNT=2", "GIT_CONFIG_KEY_0=Gc.PruneExpire", "GIT_CONFIG_VALUE_0=never",
        "GIT_CONFIG_KEY_1=Remote.Origin.URL", "GIT_CONFIG_VALUE_1="},
       {{"gc.pruneexpire", "never", "GIT_CONFIG_KEY_0"}, {"remote.Origin.url", "", "GIT_CONFIG_KEY_1"}},
       std::nullopt},
      {"pairs before the parameters", {"GIT_CONFIG_PARAMETERS='a.b'='2'", "GIT_CONFIG_COUNT=1", "GIT_CONFIG_KEY_0=a.b", "GIT_CONFIG_VALUE_0=1"},
       {{"a.b", "1", "GIT_CONFIG_KEY_0"}, {"a.b", "2", "GIT_CONFIG_PARAMETERS"}}, std::nullopt},
      {"no pairs", {"GIT_CONFIG_COUNT=", "GIT_CONFIG_PARAMETERS="}, {}, std::nullopt},
      {"quotes inside, a bare key in both forms",
       {"GIT_CONFIG_PARAMETERS='a.b'='it'\\''s '\\!'' 'c.D'= 'e.F'  'g.h'='x y'"},
       {{"a.b", "it's !", "GIT_CONFIG_PARAMETERS"}, {"c.d", std::nullopt, "GIT_CONFIG_PARAMETERS"},
        {"e.f", std::nullopt, "GIT_CONFIG_PARAMETERS"}, {"g.h", "x y", "GIT_CONFIG_PARAMETERS"}},
       std::nullopt},
      {"the older form, split at the first =", {"GIT_CONFIG_PARAMETERS='Core.Pager= less=more' 'a.b='"},
       {{"core.pager", " less=more", "GIT_CONFIG_PARAMETERS"}, {"a.b", "", "GIT_CONFIG_PARAMETERS"}}, std::nullopt},
      {"a subsection with dots and spaces", {"GIT_CONFIG_PARAMETERS='URL.git@x.Org: a.insteadOf'='https://x.org/'"},
       {{"url.git@x.Org: a.insteadof", "https://x.org/", "GIT_CONFIG_PARAMETERS"}}, std::nullopt},
      {"a count that isn't one", {"GIT_CONFIG_COUNT=one"}, {}, "GIT_CONFIG_COUNT"},
      {"a pair that isn't there", {"GIT_CONFIG_COUNT=2", "GIT_CONFIG_KEY_0=a.b", "GIT_CONFIG_VALUE_0=1", "GIT_CONFIG_KEY_1=a.c"},
       {{"a.b", "1", "GIT_CONFIG_KEY_0"}}, "GIT_CONFIG_VALUE_1"},
      {"a blank before the first word", {"GIT_CONFIG_PARAMETERS= 'a.b'='x'"}, {}, "GIT_CONFIG_PARAMETERS"},
      {"a quote left open", {"GIT_CONFIG_PARAMETERS='a.b'='x"}, {}, "GIT_CONFIG_PARAMETERS"},
      {"a word not quoted", {"GIT_CONFIG_PARAMETERS=a.b=x"}, {}, "GIT_CONFIG_PARAMETERS"},
      {"text after a value", {"GIT_CONFIG_PARAMETERS='a.b'='x'y"}, {}, "GIT_CONFIG_PARAMETERS"},
      {"a variable starting with a digit", {"GIT_CONFIG_PARAMETERS='a.1b'='x'"}, {}, "GIT_CONFIG_PARAMETERS"},
      {"no section", {"GIT_CONFIG_COUNT=1", "GIT_CONFIG_KEY_0=pruneExpire", "GIT_CONFIG_VALUE_0=never"}, {}, "GIT_CONFIG_KEY_0"},
      {"a section of other characters", {"GIT_CONFIG_PARAMETERS='g_c.b'='x'"}, {}, "GIT_CONFIG_PARAMETERS"},
  };
  return cases;
}

GitConfig::Read fromVariables(const std::vector<std::string>& variables) {
  // The lookup returns the text after the first entry starting with "NAME="; the "=" keeps
  // GIT_CONFIG_KEY_1 from matching a longer name. A name absent from the list gives no value,
  // unlike "GIT_CONFIG_COUNT=", which gives an empty one.
  return GitConfig::fromEnvironment([&](const std::string& name) -> std::optional<std::string> {
    for (const auto& entry : variables)
      if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
    return std::nullopt;
  });
}

TEST(GitConfigEnvironment, ReadsWhatGitReads) {
  for (const auto& c : environmentCases()) {
    SCOPED_TRACE(c.name);
    const auto read = fromVariables(c.variables);
    // ASSERT ends the whole test on a size mismatch, so the indexing below stays in range.
    ASSERT_EQ(read.settings.size(), c.settings.size());
    for (std::size_t i = 0; i < c.settings.size(); ++i) {
      EXPECT_EQ(read.settings[i].key, c.settings[i].key);
      EXPECT_EQ(read.settings[i].value, c.settings[i].value);
      EXPECT_EQ(read.settings[i].file, c.settings[i].file);
    }
    EXPECT_EQ(read.failure.has_value(), c.failedVariable.has_value());
    if (c.failedVariable) {
      // For environments the failing variable's name is reported in failedFile, where file reads
      // name a file.
      EXPECT_EQ(read.failedFile, *c.failedVariable);
    }
  }
}

// The same environments given to git itself, the system's and the current one (`git config --list`
// reads nothing else there): the settings it lists, or that it refuses them.
TEST(GitConfigEnvironment, AgreesWithGit) {
  TempDir dir;
  const auto gits = gitsCompared(dir);
  if (gits.empty()) GTEST_SKIP() << "git is not installed in /usr/bin";
  testing::makeDirs(dir / "empty");
  // The folder is held open and its descriptor becomes git's working folder.
  const auto empty = platform::HeldFolder::reach(dir / "empty");
  for (const auto& git : gits) {
    for (const auto& c : environmentCases()) {
      SCOPED_TRACE(git + ": " + c.name);
      // In a folder of no repository, so that git reads no repository's settings either.
      std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "GIT_CONFIG_NOSYSTEM=1",
                                              "GIT_CEILING_DIRECTORIES=" + dir.path()};
      environment.insert(environment.end(), c.variables.begin(), c.variables.end());
      const auto run = platform::runProcess({.executable = git,
                                             .arguments = {"config", "--list", "-z"},
                                             .environment = environment,
                                             .timeout = 30,
                                             .folder = empty.fd()});
      const auto ours = fromVariables(c.variables);
      // Git refusing the environment shows as a nonzero status, which must match a failure from
      // the reader; nothing more is compared then.
      EXPECT_EQ(run.status != 0, ours.failure.has_value()) << run.err;
      if (run.status != 0) continue;
      std::vector<Setting> listed, read;
      // Records are split at the first newline as in listedByGit; a record with no newline is a
      // bare key.
      for (const auto& record : splitNonEmpty(run.out, '\0')) {
        const auto newline = record.find('\n');
        if (newline == std::string::npos) listed.push_back({record, std::nullopt});
        else listed.push_back({record.substr(0, newline), record.substr(newline + 1)});
      }
      // Only keys and values are compared, since git's listing doesn't say which variable a
      // setting came from.
      for (const auto& found : ours.settings) read.push_back({found.key, found.value});
      EXPECT_EQ(read, listed);
    }
  }
}

}  // namespace
}  // namespace orvane
