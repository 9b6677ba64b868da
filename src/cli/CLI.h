#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DiskScanner.h"
#include "core/Model.h"
#include "core/Road.h"
#include "platform/Failure.h"
#include "platform/Locks.h"
#include "platform/Roots.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/Volume.h"

namespace orvane::CLI {

// A wrong word on the command line: reported after "orvane: " with exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Args {
  std::vector<std::string> positional;
  std::set<std::string> flags;
  std::map<std::string, std::string> options;

  Args() = default;
  Args(const std::vector<std::string>& words, const std::set<std::string>& flagNames,
       const std::set<std::string>& optionNames, std::size_t maxPositional);

  bool has(const std::string& flag) const { return flags.count(flag) > 0; }
  long long intOption(const std::string& name, long long fallback, long long minimum) const;
};

// The whole command-line face: the words after the program name in, the exit status out.
int run(const std::vector<std::string>& words);
std::string usage();

// Screen word → provider loader (the cleanup lists of the table of sources that have a word),
// and the built-in words.
const std::map<std::string, Provider>& providers();
const std::set<std::string>& builtins();
// The built-in words and the screen words together (for the machine-readable help).
std::set<std::string> commands();

// Runs a parsed command and turns what it throws into the exit status: a usage error is reported
// with the hint line and gives 2, any other error one line and 1.
int runCommand(const std::function<int()>& command);

// Commands.
int help(const Args& args);
// "orvane 1.2.0", also for --version, as other programs answer it.
int version(const Args& args);
int status(const Args& args);
int scan(const Args& args);
int junk(const Args& args);
int clean(const Args& args);
int trash(const Args& args);
int history(const Args& args);
int provider(const std::string& word, const Provider& loader, const Args& args);
// The dedupe screen's word: `dedupe clean --selected --yes` shares as it scans; the rest as provider().
int dedupe(const Provider& loader, const Args& args);
// What `<screen> clean --selected --yes` reports once the items ran on the road, for a screen whose
// clean runs them its own way; with no items, what it shows for nothing to do, and the note.
int reportClean(const std::string& word, const std::vector<OrvItem>& items, const Road::Result& result,
                const std::optional<std::string>& note, const Args& args);

// Output. Results go to standard output, everything else to standard error.
enum class Align { left, right };
// Pretty-printed, sorted keys, "/" unescaped; every string spelt in UTF-8 (escapeNonUtf8: a byte
// that isn't UTF-8 as \xHH, a backslash as \\), and characters that don't show (controls, C1, DEL,
// direction overrides) written as \u escapes.
void emit(const nlohmann::json& value);
// The object as emit writes it with `key` added, holding `count` elements that `element` makes one
// at a time: each is written as it is made, so a long list is never held whole.
void emitWithList(const nlohmann::json& object, const std::string& key, std::size_t count,
                  const std::function<nlohmann::json(std::size_t)>& element);
// Aligned columns; every cell escaped (escapeControl) so names from disk can't drive the terminal
// or break a row. A cell that is a name found on disk comes spelt (escapeName), which that leaves
// as it is. Where `under` gives a line for a row, it is printed beneath the row, escaped the same,
// starting where the row's last column starts.
using UnderRow = std::function<std::optional<std::string>(std::size_t)>;
void table(const std::vector<std::vector<std::string>>& rows, const std::vector<Align>& align,
           const std::string& indent = "", const UnderRow& under = {});
// The same for `count` rows that `row` makes when asked, each twice (to measure, then to print):
// a long table is never held whole.
void table(std::size_t count, const std::function<std::vector<std::string>(std::size_t)>& row,
           const std::vector<Align>& align, const std::string& indent = "", const UnderRow& under = {});
// Runs work on the calling thread with a spinner on standard error (only on a terminal, never
// when quiet). `statusText` is called on the spinner thread.
void busy(const std::string& label, bool quiet, std::function<std::string()> statusText,
          const std::function<void()>& work);

// The count in plain digits and a noun whose plural takes an s ("1 item", "1001 items"): the
// command line writes no count grouped, so a script reads every one back as a number.
std::string plural(long long count, const std::string& word);
std::string tilde(const std::string& path);
std::string expand(const std::string& path);
double decimal(double value, int places);
std::string iso(TimePoint date);            // 2025-03-01T09:30:00Z
std::string tableDate(TimePoint date);      // yyyy-MM-dd HH:mm, local time
// A name found on disk or a tool's output, to be put into a line of text: see platform/Text.h.
using orvane::escapeControl;
// A name in a cell of a table, spelt so that no two names read the same: see platform/Text.h.
using orvane::escapeName;
// An item a delete left behind, as listed under the summary: "~/x was only partly deleted:
// <where and why>" when part of it went, else "~/x: <why>".
std::string leftoverLine(const std::string& path, const std::string& reason, bool partial);
// Where the roots among `roots` that a link of the user's takes elsewhere lie, on one line
// ("Through links: ~/.cache → /mnt/big/cache."), and on a line each, why those whose link isn't
// followed aren't listed; nothing for the others. A listing prints it once, before what it lists.
void printRootLinks(const std::vector<std::optional<platform::TrustedRoot>>& roots);
// A plan shown without --yes: the hint to re-run (left out with --json) and status 1.
int needConfirmation(const Args& args, const std::string& verb);
// A confirmed destructive command (--yes without --dry-run) in demonstration mode: says that
// nothing was done and gives true, so the command stops with status 1 before touching anything.
bool refusedInDemo(const Args& args, const std::string& verb);
// The lock that keeps two cleanups without a dialog apart (the app's automatic ones, another
// `clean`); null after saying that another run holds it or that its file can't be used, so the
// command stops with status 1.
std::unique_ptr<platform::FileLock> cleanupLockOrRefusal();
// Adds "historyError" with why the history couldn't be written to a removal's JSON result.
void addUnwritten(nlohmann::json& result, const std::optional<Failure>& unwritten);

// A line of text on standard output, and a line on standard error. Whatever the line holds that
// doesn't show is written escaped (escapeControl), except the line breaks in it.
void printLine(const std::string& line);
void printError(const std::string& line);
// Width of a text in user-perceived characters (combining marks and joiners take no room).
std::size_t displayWidth(const std::string& text);
// One frame of the spinner: frame glyph, label and status, cut to 100 characters.
std::string spinnerLine(std::size_t frame, const std::string& label, const std::string& status);

// Status: the figures of the volume that holds the home and its usage bar.
struct StatusFigures {
  std::string name;
  ByteCount total = 0;
  ByteCount free = 0;
  ByteCount available = 0;
  ByteCount purgeable = 0;
  ByteCount used = 0;
  double percent = 0;
};
StatusFigures statusFigures(const std::optional<platform::VolumeFigures>& volume, DiskInfo fallback);
std::string usageBar(double percent);  // 30 cells, full then light

// Screen commands.
std::string badgeText(const std::vector<Badge>& badges);  // "[a] [b]"
nlohmann::json itemJSON(const OrvItem& item);
std::string describe(const OrvAction& action);
// One argument vector as a reader would type it, words with shell characters single-quoted.
std::string commandText(const std::vector<std::string>& argv);

}  // namespace orvane::CLI
