#include "app/LoginItem.h"

#include <syslog.h>

#include <cstdio>

#include <QCoreApplication>

#include "entry/Launch.h"
#include "platform/FolderEntry.h"
#include "platform/Paths.h"
#include "ui/AppInfo.h"

namespace orvane::LoginItem {

namespace {

// The name the entry had before it took the application's id; still read, and removed when the
// item is set, so an older login item is neither orphaned nor started twice.
constexpr const char* olderEntryName = "orvane.desktop";

std::string autostartFolder() { return platform::joinPath(platform::configHome(), "autostart"); }

constexpr std::string_view reserved = " \t\n\r\"'\\><~|&;$*?#()`";

bool writable(const std::string& argument) {
  for (unsigned char c : argument)
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
  const QByteArray bytes = QByteArray::fromStdString(argument);
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The quoting rule of the Exec key, before the string escapes.
std::string quotedArgument(const std::string& argument) {
  const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
  std::string out = quote ? "\"" : "";
  for (char c : argument) {
    if (c == '%') out += "%%";
    else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += std::string("\\") + c;
    else out += c;
  }
  return quote ? out + "\"" : out;
}

// The escapes of every string value, applied over the quoting.
std::string escapedValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string entryName() { return applicationId() + ".desktop"; }

std::string entryPath() { return platform::joinPath(autostartFolder(), entryName()); }

std::string olderEntryPath() { return platform::joinPath(autostartFolder(), olderEntryName); }

std::optional<std::string> execLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& argument : argv) {
    if (!writable(argument)) return std::nullopt;
    line += (line.empty() ? "" : " ") + quotedArgument(argument);
  }
  return escapedValue(line);
}

std::optional<std::string> entryText(const std::string& program) {
  auto exec = execLine({program, std::string(Launch::loginArgument)});
  if (!exec) return std::nullopt;
  // TryExec names the program as a plain string (no Exec quoting): once the program is removed, a
  // session skips the entry left behind instead of failing to start it at every login.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Orvane\n"
         "Comment=Keeps your disk clean in the background\n"
         "TryExec=" + escapedValue(program) + "\n"
         "Exec=" + *exec + "\n"
         "Icon=" + applicationId() + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string currentProgram() { return QCoreApplication::applicationFilePath().toStdString(); }

bool enabled() {
  return platform::folderEntryPresent(autostartFolder(), entryName()) ||
         platform::folderEntryPresent(autostartFolder(), olderEntryName);
}

namespace {

// The entry is written in place through the folder's descriptor: a link planted as the entry, or
// as the autostart folder, is refused rather than followed onto someone's file.
std::optional<std::string> write(bool on, const std::string& program) {
  if (!on) return platform::removeFolderEntry(autostartFolder(), entryName());
  auto text = entryText(program);
  if (!text) return "the program's path can't be written in a desktop entry: " + program;
  return platform::writeFolderEntry(autostartFolder(), entryName(), *text);
}

}  // namespace

// The entry under the older name goes once the new one is in place (or the item is turned off),
// so the application never starts twice at login and no entry is left behind.
std::optional<std::string> set(bool on, const std::string& program) {
  if (auto error = write(on, program)) return error;
  return platform::removeFolderEntry(autostartFolder(), olderEntryName);
}

void logFailure(const std::string& error) {
  const std::string line = "Orvane login item: " + error;
  ::syslog(LOG_WARNING, "%s", line.c_str());
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace orvane::LoginItem
