#include "app/LoginItem.h"

#include <syslog.h>

#include <cstdio>

#include <map>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include "entry/Launch.h"
#include "platform/FolderEntry.h"
#include "platform/Paths.h"
#include "platform/Text.h"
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

namespace {

// A string value with its escapes read (\s, \n, \t, \r, \\).
std::string unescaped(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += value[i];
    }
  }
  return out;
}

// The keys of the [Desktop Entry] group, the first of each kept; blanks around '=' dropped.
std::map<std::string, std::string> desktopEntryKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  bool inGroup = false;
  for (const std::string& raw : splitNonEmpty(text, '\n')) {
    const std::string line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inGroup || equals == std::string::npos) continue;
    keys.emplace(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
  }
  return keys;
}

bool runnable(const std::string& program) {
  if (program.empty()) return false;
  const QString path = QString::fromStdString(program);
  if (!path.startsWith('/')) return !QStandardPaths::findExecutable(path).isEmpty();
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

}  // namespace

bool startsAtLogin(const std::string& text) {
  const auto keys = desktopEntryKeys(text);
  const auto value = [&keys](const char* key) {
    const auto found = keys.find(key);
    return found == keys.end() ? std::optional<std::string>() : std::optional<std::string>(found->second);
  };
  if (value("Exec").value_or("").empty()) return false;
  if (value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false") return false;
  if (const auto tryExec = value("TryExec"); tryExec && !runnable(unescaped(*tryExec))) return false;
  return true;
}

bool enabled() {
  for (const std::string& name : {entryName(), std::string(olderEntryName)})
    if (const auto text = platform::readFolderEntry(autostartFolder(), name); text && startsAtLogin(*text)) return true;
  return false;
}

Signal& changed() {
  static Signal signal;
  return signal;
}

namespace {

// The entry is written in place through the folder's descriptor: a link planted as the entry, or
// as the autostart folder, is refused rather than followed onto someone's file.
std::optional<Failure> write(bool on, const std::string& program) {
  if (!on) return platform::removeFolderEntry(autostartFolder(), entryName());
  auto text = entryText(program);
  if (!text) return Failure{"the program's path can't be written in a desktop entry: " + program};
  return platform::writeFolderEntry(autostartFolder(), entryName(), *text);
}

}  // namespace

// The entry under the older name goes once the new one is in place (or the item is turned off),
// so the application never starts twice at login and no entry is left behind.
std::optional<Failure> set(bool on, const std::string& program) {
  auto error = write(on, program);
  if (!error) error = platform::removeFolderEntry(autostartFolder(), olderEntryName);
  changed().emit("entry");
  return error;
}

void logFailure(const Failure& failure) {
  const std::string line = "Orvane login item: " + failure.why;
  ::syslog(LOG_WARNING, "%s", line.c_str());
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace orvane::LoginItem
