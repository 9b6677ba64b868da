#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/Demo.h"
#include "core/Model.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "platform/Delete.h"
#include "platform/Paths.h"

namespace orvane {

namespace {

constexpr double commandTimeout = 300;

std::optional<std::string> removeEach(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (!platform::lexists(path)) continue;  // already gone, not even a dangling link left
    auto base = OrvSafety::acceptingBase(path);
    if (!base) return "Refused to delete " + path;
    int error = platform::removeTree(platform::standardizePath(path), *base);
    if (error != 0) return "Couldn't delete " + platform::lastComponent(path) + ": " + std::strerror(error);
  }
  return std::nullopt;
}

std::optional<std::string> trashEach(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (!platform::exists(path)) continue;
    if (!moveToTrash(path)) return "Couldn't move " + platform::lastComponent(path) + " to the Trash";
  }
  return std::nullopt;
}

// Administrator work runs as an argument vector: directly when already root, else through pkexec,
// which asks for the password. A shell line is never built, so no file name can become a command.
std::optional<std::string> runAsAdministrator(const std::vector<std::string>& argv) {
  if (argv.empty()) return "Nothing to run as administrator.";
  Shell::Result result;
  if (::geteuid() == 0) {
    result = Shell::run(argv.front(), {argv.begin() + 1, argv.end()}, commandTimeout);
  } else {
    auto pkexec = Shell::which("pkexec");
    if (!pkexec) return "Administrator rights are needed, and pkexec isn't installed to ask for them.";
    result = Shell::run(*pkexec, argv, commandTimeout);
    // pkexec says 126 when the user dismissed the dialog and 127 when not authorised.
    if (result.code == 126 || result.code == 127) return "Cancelled";
  }
  if (result.code == 0) return std::nullopt;
  auto text = Shell::failureText(result);
  return text.empty() ? std::string("Cancelled") : text;
}

std::optional<std::string> runEach(const std::vector<std::vector<std::string>>& commands) {
  Shell::Result last;
  std::string lastTool;
  bool ranAny = false;
  for (const auto& argv : commands) {
    if (argv.empty()) continue;
    last = Shell::run(argv.front(), {argv.begin() + 1, argv.end()}, commandTimeout);
    lastTool = platform::lastComponent(argv.front());
    ranAny = true;
  }
  if (!ranAny || last.code == 0) return std::nullopt;
  auto text = Shell::failureText(last);
  return text.empty() ? lastTool + " failed" : text;
}

}  // namespace

std::optional<std::string> OrvAction::perform() const {
  // The lowest gate of every item's action: in demonstration mode only an action that can touch
  // nothing (the samples' own) runs, so no later caller can delete through a real item.
  if (Demo::on() && !touchesNothing()) return Demo::refusal();
  switch (kind) {
    case Kind::removePaths: return removeEach(paths);
    case Kind::trash: return trashEach(paths);
    case Kind::admin: return runAsAdministrator(adminArgv);
    case Kind::custom: return callback ? callback() : std::nullopt;
    case Kind::commands: return runEach(commands);
  }
  return std::nullopt;
}

}  // namespace orvane
