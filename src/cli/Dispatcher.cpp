#include <cstdio>

#include "cli/CLI.h"
#include "core/History.h"
#include "sources/SourceTable.h"

namespace orvane::CLI {

namespace {

struct CommandRow {
  std::set<std::string> flags;
  std::set<std::string> options;
  std::size_t maxPositional = 0;
  std::function<int(const Args&)> command;
};

const std::map<std::string, CommandRow>& builtinRows() {
  static const std::map<std::string, CommandRow> rows = [] {
    CommandRow helpRow{{"json"}, {}, 0, help};
    CommandRow versionRow{{"json"}, {}, 0, version};
    return std::map<std::string, CommandRow>{
        {"help", helpRow},
        {"--help", helpRow},
        {"-h", helpRow},
        {"version", versionRow},
        {"--version", versionRow},
        {"status", {{"json"}, {}, 0, status}},
        {"scan", {{"json"}, {"top", "depth"}, 1, scan}},
        {"junk", {{"json", "items"}, {}, 0, junk}},
        {"clean", {{"json", "safe", "dry-run", "yes"}, {}, 0, clean}},
        {"trash", {{"json", "dry-run", "yes"}, {}, 1, trash}},
        {"history", {{"json"}, {"limit"}, 0, history}},
    };
  }();
  return rows;
}

std::optional<CommandRow> findCommand(const std::string& word) {
  if (auto found = builtinRows().find(word); found != builtinRows().end()) return found->second;
  auto screen = providers().find(word);
  if (screen == providers().end()) return std::nullopt;
  Provider loader = screen->second;
  if (word == "dedupe") return CommandRow{{"json", "selected", "dry-run", "yes"}, {}, 1,
                                          [loader](const Args& args) { return dedupe(loader, args); }};
  return CommandRow{{"json", "selected", "dry-run", "yes"}, {}, 1,
                    [word, loader](const Args& args) { return provider(word, loader, args); }};
}

std::vector<std::string> sorted(const std::set<std::string>& words) { return {words.begin(), words.end()}; }

}  // namespace

const std::map<std::string, Provider>& providers() {
  static const std::map<std::string, Provider> words = [] {
    std::map<std::string, Provider> table;
    for (const Source* source : Sources::lists())
      if (!source->command.empty()) table.emplace(source->command, source->loader);
    return table;
  }();
  return words;
}

const std::set<std::string>& builtins() {
  static const std::set<std::string> words = [] {
    std::set<std::string> names;
    for (const auto& [word, row] : builtinRows()) names.insert(word);
    return names;
  }();
  return words;
}

std::set<std::string> commands() {
  std::set<std::string> words = builtins();
  for (const auto& [word, loader] : providers()) words.insert(word);
  return words;
}

int help(const Args& args) {
  if (!args.has("json")) {
    printLine(usage());
    return 0;
  }
  std::set<std::string> screens;
  for (const auto& [word, loader] : providers()) screens.insert(word);
  emit({{"commands", sorted(commands())}, {"providers", sorted(screens)}});
  return 0;
}

int version(const Args& args) {
  if (args.has("json")) emit({{"version", ORVANE_VERSION}});
  else printLine(std::string("orvane ") + ORVANE_VERSION);
  return 0;
}

// Before a command lists or removes anything: the removals an earlier Orvane was stopped in are
// folded into the history, and each item one left under a name of Orvane's own goes back to its
// name, which is said on standard error. Help and the version touch nothing and wait for no lock.
void takeUpCutShort(const std::string& command) {
  if (command == "help" || command == "--help" || command == "-h" || command == "version" || command == "--version")
    return;
  const History::Recovery recovery = History::recover();
  for (const auto& sentence : recovery.told) printError("orvane: " + escapeControl(sentence));
}

int runCommand(const std::function<int()>& command) {
  try {
    return command();
  } catch (const UsageError& error) {
    // A message is one line, and may quote a word typed or a path it failed on: both can be names
    // found on disk (a glob, a completed name), line breaks included.
    printError("orvane: " + escapeControl(error.what()));
    printError("Run 'orvane help' for usage.");
    return 2;
  } catch (const std::exception& error) {
    printError("orvane: " + escapeControl(error.what()));
    return 1;
  } catch (...) {
    printError("orvane: an unexpected error occurred");
    return 1;
  }
}

int run(const std::vector<std::string>& words) {
  // Once per process: a stream's buffering may only be chosen before it is first used.
  static const bool lineBuffered = std::setvbuf(stdout, nullptr, _IOLBF, 0) == 0;
  (void)lineBuffered;
  if (words.empty()) {
    printLine(usage());
    return 2;
  }
  auto row = findCommand(words.front());
  if (!row) {
    printError("orvane: unknown command '" + escapeControl(words.front()) + "'");
    printError(usage());
    return 2;
  }
  std::vector<std::string> rest(words.begin() + 1, words.end());
  return runCommand([&] {
    Args args(rest, row->flags, row->options, row->maxPositional);
    takeUpCutShort(words.front());
    return row->command(args);
  });
}

}  // namespace orvane::CLI
