#include "core/GitConfig.h"

#include <charconv>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::GitConfig {

namespace {

// Git stops reading at this depth of nested includes ("exceeded maximum include depth").
constexpr int deepestInclude = 10;
// A file that includes itself twice on every level stays within the depth and still asks for
// 2^10 reads; past this many files a configuration is taken as unreadable.
constexpr int mostIncludedFiles = 256;
// Configuration files git writes are a few hundred bytes; a megabyte is something else.
constexpr std::size_t largestFile = 1024 * 1024;

// Git's own character classes, ASCII only whatever the locale.
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isKeyChar(int c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '-'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// The text as git's reader sees it: CR LF reads as LF, and the end of the text reads as one more
// LF with `eof` set. An error is reported on the line of the last character read, a line's LF
// belonging to it, as git reports it.
class Source {
 public:
  explicit Source(std::string_view text) : text_(text) {}

  int next() {
    line_ = nextLine_;
    if (at_ >= text_.size()) {
      eof_ = true;
      return '\n';
    }
    int c = static_cast<unsigned char>(text_[at_++]);
    if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') c = text_[at_++];
    if (c == '\n') ++nextLine_;
    return c;
  }
  bool eof() const { return eof_; }
  int line() const { return line_; }
  // A UTF-8 byte order mark starts the text, as some editors write it; git skips it.
  bool skipByteOrderMark() {
    static constexpr std::string_view mark = "\xEF\xBB\xBF";
    std::size_t matched = 0;
    while (matched < mark.size() && matched < text_.size() && text_[matched] == mark[matched]) ++matched;
    if (matched == mark.size()) at_ = matched;
    return matched == 0 || matched == mark.size();  // a partial mark is an error, as in git
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1, nextLine_ = 1;
  bool eof_ = false;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : source_(text) {}

  Parsed run() {
    if (!source_.skipByteOrderMark()) return failed();
    bool comment = false;
    for (;;) {
      int c = source_.next();
      if (c == '\n') {
        if (source_.eof()) return std::move(parsed_);
        comment = false;
        continue;
      }
      if (comment || isSpace(c)) continue;
      if (c == '#' || c == ';') {
        comment = true;
        continue;
      }
      if (c == '[') {
        name_.clear();
        if (!section() || name_.empty()) return failed();
        name_ += '.';
        base_ = name_.size();
        continue;
      }
      if (!isAlpha(c)) return failed();
      name_.resize(base_);
      name_ += lower(c);
      if (!setting()) return failed();
    }
  }

 private:
  Parsed failed() {
    parsed_.errorLine = source_.line();
    return std::move(parsed_);
  }

  // "[section]", "[section.legacy]" (all in lower case) or "[section "subsection"]".
  bool section() {
    for (;;) {
      int c = source_.next();
      if (source_.eof()) return false;
      if (c == ']') return true;
      if (isSpace(c)) return subsection(c);
      if (!isKeyChar(c) && c != '.') return false;
      name_ += lower(c);
    }
  }

  bool subsection(int c) {
    do {
      if (c == '\n') return false;
      c = source_.next();
    } while (isSpace(c));
    if (c != '"') return false;
    name_ += '.';
    for (;;) {
      c = source_.next();
      if (c == '\n') return false;
      if (c == '"') break;
      if (c == '\\' && (c = source_.next()) == '\n') return false;
      name_ += static_cast<char>(c);
    }
    return source_.next() == ']';
  }

  bool setting() {
    int c;
    for (;;) {
      c = source_.next();
      if (source_.eof() || !isKeyChar(c)) break;
      name_ += lower(c);
    }
    while (c == ' ' || c == '\t') c = source_.next();
    std::optional<std::string> value;
    if (c != '\n') {
      if (c != '=') return false;
      value = this->value();
      if (!value) return false;
    }
    parsed_.settings.push_back({name_, std::move(value)});
    return true;
  }

  // Unquoted blanks at either end go; quotes keep them; "#" and ";" outside quotes start a
  // comment; a backslash escapes \, ", n, t, b or the end of the line, and nothing else.
  std::optional<std::string> value() {
    std::string text;
    bool quoted = false, comment = false;
    std::size_t trimTo = 0;
    for (;;) {
      int c = source_.next();
      if (c == '\n') {
        if (quoted) return std::nullopt;
        if (trimTo) text.resize(trimTo);
        return text;
      }
      if (comment) continue;
      if (isSpace(c) && !quoted) {
        if (!trimTo) trimTo = text.size();
        if (!text.empty()) text += static_cast<char>(c);
        continue;
      }
      if (!quoted && (c == '#' || c == ';')) {
        comment = true;
        continue;
      }
      trimTo = 0;
      if (c == '\\') {
        c = source_.next();
        switch (c) {
          case '\n': continue;
          case 't': c = '\t'; break;
          case 'b': c = '\b'; break;
          case 'n': c = '\n'; break;
          case '\\':
          case '"': break;
          default: return std::nullopt;
        }
        text += static_cast<char>(c);
        continue;
      }
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      text += static_cast<char>(c);
    }
  }

  Source source_;
  Parsed parsed_;
  std::string name_;
  std::size_t base_ = 0;
};

struct Reader {
  std::string home;
  Read result;
  int budget = mostIncludedFiles;

  bool fail(const std::string& why, const std::string& file) {
    result.failure = Failure{why};
    result.failedFile = file;
    return false;
  }

  bool file(const std::string& path, int depth) {
    if (--budget < 0) return fail("it includes more files than Orvane reads", path);
    auto read = platform::readWholeFile(path, largestFile);
    if (read.failure == platform::ReadFailure::missing) return true;
    // A failure names the file as the user writes it, "~/…" below the home.
    const std::string shown = platform::displayPath(path, home);
    if (!read.contents) return fail(shown + " couldn't be read", path);
    auto parsed = parse(*read.contents);
    if (parsed.errorLine)
      return fail(shown + " isn't valid git configuration (line " + std::to_string(*parsed.errorLine) + ")", path);
    for (auto& setting : parsed.settings) {
      result.settings.push_back({setting.key, setting.value, path});
      auto key = split(setting.key);
      if (!key || !isInclude(*key)) continue;
      auto target = setting.value ? includeTarget(*setting.value, path, home) : std::nullopt;
      if (!target) return fail("an include in " + shown + " names no file Orvane can find", path);
      if (depth + 1 > deepestInclude) return fail("includes nest deeper than git follows them", path);
      if (!file(*target, depth + 1)) return false;
    }
    return true;
  }
};

}  // namespace

Parsed parse(std::string_view text) { return Parser(text).run(); }

std::optional<Key> split(const std::string& key) {
  auto first = key.find('.'), last = key.rfind('.');
  if (first == std::string::npos || first == 0 || last + 1 == key.size()) return std::nullopt;
  Key result{key.substr(0, first), std::nullopt, key.substr(last + 1)};
  if (last > first) result.subsection = key.substr(first + 1, last - first - 1);
  return result;
}

bool isFalse(const std::optional<std::string>& value) {
  if (!value) return false;
  std::string word = lowercased(*value);
  if (word.empty() || word == "false" || word == "no" || word == "off") return true;
  long long number = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  return error == std::errc() && end == word.data() + word.size() && number == 0;
}

bool isInclude(const Key& key) {
  if (key.variable != "path") return false;
  return (key.section == "include" && !key.subsection) || (key.section == "includeif" && key.subsection);
}

std::optional<std::string> includeTarget(const std::string& value, const std::string& includingFile,
                                         const std::string& home) {
  if (value.empty() || value.starts_with("%(prefix)/")) return std::nullopt;
  if (value == "~") return home;
  if (value.starts_with("~/")) return home + value.substr(1);
  if (value.starts_with("~")) return std::nullopt;
  if (value.starts_with("/")) return value;
  return platform::joinPath(platform::parentPath(includingFile), value);
}

Read read(const std::string& path, const std::string& home) {
  Reader reader{.home = home};
  reader.file(path, 0);
  return std::move(reader.result);
}

}  // namespace orvane::GitConfig
