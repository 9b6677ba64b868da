#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Held.h"

namespace orvane {

namespace GitSafety {
class Repository;
}

namespace Shell {

struct Result {
  int code = 0;  // exit status; the signal number for a child ended by a signal; -1 when not launched
  std::string out;
  std::string err;
  bool timedOut = false;  // stopped at the time-out: whatever it would have said is unknown
  // git: the repository of the folder it was asked to start in, as the checks before it found it
  // (whether it started or not), and, after a git that removed or rewrote, as it was found again
  // once git was done. Null where there was none to look at.
  std::shared_ptr<const GitSafety::Repository> repository;
  std::shared_ptr<const GitSafety::Repository> afterwards;
};

// Runs an executable with a fixed environment and no input, draining both outputs, and stops it
// (SIGTERM, then SIGKILL to its whole process group) when the time-out passes. Never throws.
// `withoutVariables` names variables of this process that the child must not inherit.
// Git is started only where GitSafety::start allows it, pinned to the repository it checked;
// otherwise the result has code -1 and says why in `err`. Every git runs as the program `git`
// runs (gitProgram: a version manager's shim or a wrapper script is never started on a
// repository, where it could read what the repository's files say of which git to run), starts
// in neutralFolder() and goes to the repository through the folder held for it, and keeps of
// Orvane's environment only what a confined tool keeps (a git that only reads, the user's git trace
// variables too); where `git` is a wrapper whose git can't
// be told, a git that only reads runs the wrapper itself, from that same folder, and one that
// removes or rewrites doesn't run (err says why). A git that removes or rewrites runs
// confined by the kernel to the folders GitSafety held for it, as runConfined holds a tool:
// executing git's own programs only, reading nothing but those folders, the system's settings
// and what every program needs, opening no socket, with the confined environment. Every git reads
// of the user's own configuration only what GitUserConfig lets through, and a git that removes or
// rewrites doesn't start while a setting of the user's is undecided (err says which). When the repository changed while it ran, the run fails
// saying what changed. Git works in the folder it was named (-C), held from the root following
// no link, and acts on the checkout a removal names through the folder held for it; `listed`
// says what those folders were when their item was listed, and git starts only while they are
// what is held. Another tool runs only while each path of `listed` holds what was listed.
Result run(const std::string& executable, const std::vector<std::string>& arguments, double timeout,
           const std::vector<std::string>& withoutVariables = {}, const std::vector<platform::ListedPath>& listed = {});

// What a tool that removes files may change (runConfined).
struct Confinement {
  // The paths it removes: folders it may change beneath, or files and links it is given.
  std::vector<std::string> items;
  // "NAME=value" entries set for the tool over what it keeps of Orvane's environment.
  std::vector<std::string> environment;
  // Files beside its items that it reads (its own settings), each the regular file there as it
  // starts; a link there is not followed.
  std::vector<std::string> reads;
  // Folders beside its items whose entries it lists, names only (rustup looks for the toolchain
  // among the others); a link there is not followed.
  std::vector<std::string> lists;
};

// Runs a tool that removes files confined by the kernel to the items it removes: it may create,
// write, rename and remove only beneath those that are folders, each held from the moment it
// starts (a link or another folder put at an item's name later is no place it may write), and may
// execute its own program only. It reads nothing but those folders, its `reads`, the names in its
// `lists` and what every program needs to start (not the home, /tmp or /run/user); it opens no
// socket of any family where the kernel can filter system calls; and it keeps of Orvane's
// environment only where programs are, the home's name, language and time zone (no address of the
// session bus, the ssh-agent or the display). So whatever runs inside it, planted or led there,
// reaches nothing beyond its items. An item's own entry lies in the folder above it, where the
// tool may change nothing, so Orvane removes it once the tool is done: a folder only when the tool
// emptied it and only the folder that was held; a file or a link as the entry of the folder that
// held it. Succeeds when every item is gone, whatever the tool said of their entries. Where the
// kernel can't confine it (no Landlock) it doesn't run: code -1, and `err` says why. Not for git,
// which runs only through run().
Result runConfined(const std::string& executable, const std::vector<std::string>& arguments, double timeout,
                   const Confinement& confinement);

// Asks git about itself (the settings it reads): it runs in an empty folder of its own with no
// repository above it that it may use, reads none of the user's settings nor the system's, and is
// confined as a git that removes is, writing nowhere and executing nothing but its own program.
// Where the kernel can't confine it, it doesn't run: code -1, and `err` says why.
Result askGit(const std::string& git, const std::vector<std::string>& arguments, double timeout);

// The program that runs as git when Orvane starts `git`: `git` itself where it is git's own program
// (links followed), else the git it starts in turn, as a version manager's shim or a wrapper script
// on the PATH does. A confined git may execute git's own program only, never a shell nor another
// program, so wherever git runs confined (Landlock), the git a wrapper runs runs in its place.
// Asked once for each program, as the user's own shell would start it but away from every
// repository (started in neutralFolder(), its git sent on to an empty folder of its own, none of
// git's settings read), with git's own trace
// naming the git process, whose program the kernel names (/proc/<pid>/exe). Where it can't be told,
// `path` is `git` and `failure` says why.
struct GitProgram {
  std::string path;
  std::optional<Failure> failure;
};
GitProgram gitProgram(const std::string& git);

// Where every git Orvane starts starts, before it goes where it works: the root folder, which holds
// no repository's files and which only the administrator changes, so that a program that looks
// for its settings in its working folder and the folders above it (a version manager's shim
// reading .tool-versions) finds only the system's and the user's own. Held once.
int neutralFolder();

std::optional<std::string> which(const std::string& name);
const std::vector<std::string>& searchPaths();
bool hasDeveloperTools();

// For tests: folders searched before the built-in ones (fake tools).
void setExtraSearchPaths(std::vector<std::string> folders);

// The usual way to turn a failed run into a message: stderr, else stdout, as lines joined by "\n",
// each once and trimmed, the blank ones dropped, cut to a few short lines.
std::string failureText(const Result& result);

}  // namespace Shell

}  // namespace orvane
