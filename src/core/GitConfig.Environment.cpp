#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/GitConfig.h"

// The settings git takes from its environment, read as git's config.c reads them, so that what the
// user's environment gives their own git is what Orvane judges.
namespace orvane::GitConfig {

namespace {

constexpr const char* countVariable = "GIT_CONFIG_COUNT";
constexpr const char* parametersVariable = "GIT_CONFIG_PARAMETERS";

// Git's own character classes, ASCII only whatever the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isKeyChar(char c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '-'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// One single-quoted word at the start of a text, as git's sq_dequote_step reads it: a quote
// inside is written '\\'' (and a "!" '\\!'), and what follows the word is left in `rest`, absent
// at the end of the text.
struct Word {
  std::string text;
  std::optional<std::string_view> rest;
};

std::optional<Word> dequoted(std::string_view text) {
  if (text.empty() || text.front() != '\'') return std::nullopt;
  Word word;
  for (std::size_t i = 1;; ++i) {
    if (i >= text.size()) return std::nullopt;
    if (text[i] != '\'') {
      word.text += text[i];
      continue;
    }
    if (i + 1 == text.size()) return word;
    const bool escaped = text[i + 1] == '\\' && i + 3 < text.size() && (text[i + 2] == '\'' || text[i + 2] == '!') &&
                         text[i + 3] == '\'';
    if (!escaped) {
      word.rest = text.substr(i + 1);
      return word;
    }
    word.text += text[i + 2];
    i += 3;
  }
}

struct Reading {
  Read result;

  bool fail(const std::string& variable) {
    result.failure = Failure{"git doesn't accept your git settings"};
    result.failedFile = variable;
    return false;
  }

  bool add(std::string_view key, std::optional<std::string> value, const std::string& variable) {
    auto canonical = key.empty() ? std::nullopt : canonicalKey(key);
    if (!canonical) return fail(variable);
    result.settings.push_back({std::move(*canonical), std::move(value), variable});
    return true;
  }

  // 'key=value', split at the first "="; 'key' alone is a bare key. Older gits trimmed blanks around
  // the key, newer ones refuse it; so does Orvane, which can then only refuse more, never honour less.
  bool oldStyle(std::string_view word) {
    const auto equals = word.find('=');
    if (equals == std::string_view::npos) return add(word, std::nullopt, parametersVariable);
    return add(word.substr(0, equals), std::string(word.substr(equals + 1)), parametersVariable);
  }

  bool parameters(std::string_view text) {
    std::optional<std::string_view> cur = text;
    while (cur && !cur->empty()) {
      auto key = dequoted(*cur);
      if (!key) return fail(parametersVariable);
      cur = key->rest;
      if (!cur || isSpace(cur->front())) {
        if (!oldStyle(key->text)) return false;
      } else if (cur->front() == '=') {
        cur->remove_prefix(1);
        std::optional<std::string> value;
        if (!cur->empty() && cur->front() == '\'') {
          auto quoted = dequoted(*cur);
          if (!quoted || (quoted->rest && !isSpace(quoted->rest->front()))) return fail(parametersVariable);
          value = std::move(quoted->text);
          cur = quoted->rest;
        } else if (!cur->empty() && !isSpace(cur->front())) {
          return fail(parametersVariable);
        }
        if (!add(key->text, std::move(value), parametersVariable)) return false;
      } else {
        return fail(parametersVariable);
      }
      while (cur && !cur->empty() && isSpace(cur->front())) cur->remove_prefix(1);
    }
    return true;
  }

  // Git reads the count with strtoul and takes nothing after the number.
  bool counted(const std::string& text, const std::function<std::optional<std::string>(const std::string&)>& variable) {
    char* end = nullptr;
    errno = 0;
    const unsigned long count = std::strtoul(text.c_str(), &end, 10);
    if (*end != '\0' || count > INT_MAX) return fail(countVariable);
    for (unsigned long i = 0; i < count; ++i) {
      const std::string keyName = "GIT_CONFIG_KEY_" + std::to_string(i), valueName = "GIT_CONFIG_VALUE_" + std::to_string(i);
      const auto key = variable(keyName);
      if (!key) return fail(keyName);
      auto value = variable(valueName);
      if (!value) return fail(valueName);
      if (!add(*key, std::move(*value), keyName)) return false;
    }
    return true;
  }
};

}  // namespace

std::optional<std::string> canonicalKey(std::string_view key) {
  const auto first = key.find('.'), last = key.rfind('.');
  if (last == std::string_view::npos || last == 0 || last + 1 == key.size()) return std::nullopt;
  std::string canonical(key);
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool named = i < first || i > last;  // the section and the variable, which git folds
    if (!named) {
      if (c == '\n') return std::nullopt;
      continue;
    }
    if (!isKeyChar(c) || (i == last + 1 && !isAlpha(c))) return std::nullopt;
    canonical[i] = lower(c);
  }
  return canonical;
}

Read fromEnvironment(const std::function<std::optional<std::string>(const std::string& name)>& variable) {
  Reading reading;
  if (const auto count = variable(countVariable); count && !reading.counted(*count, variable)) return reading.result;
  if (const auto parameters = variable(parametersVariable)) reading.parameters(*parameters);
  return reading.result;
}

std::string parameterWord(const std::string& key, const std::optional<std::string>& value) {
  const auto quoted = [](const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
  };
  return quoted(key) + "=" + (value ? quoted(*value) : "");
}

}  // namespace orvane::GitConfig
