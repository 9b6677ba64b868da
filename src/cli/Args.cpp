#include <charconv>
#include <optional>
#include <string_view>

#include "cli/CLI.h"

namespace orvane::CLI {

namespace {

struct OptionWord {
  std::string name;
  std::optional<std::string> value;
};

bool isOptionWord(const std::string& word) { return word.size() >= 2 && word[0] == '-'; }

// Any number of dashes introduces a name, so -x, --x and ---x all mean x; y and n are the
// short forms of the two flags that guard destructive runs.
OptionWord splitOptionWord(const std::string& word) {
  auto nameStart = word.find_first_not_of('-');
  std::string rest = nameStart == std::string::npos ? "" : word.substr(nameStart);
  OptionWord option;
  auto equals = rest.find('=');
  option.name = rest.substr(0, equals);
  if (equals != std::string::npos) option.value = rest.substr(equals + 1);
  if (option.name == "y") option.name = "yes";
  if (option.name == "n") option.name = "dry-run";
  return option;
}

// Base 10, an optional sign, digits and nothing else; anything else (blanks, an empty value, a
// number beyond 64 bits) is not a number.
std::optional<long long> parseInteger(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits[0] == '-') return std::nullopt;
  }
  long long number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace

Args::Args(const std::vector<std::string>& words, const std::set<std::string>& flagNames,
           const std::set<std::string>& optionNames, std::size_t maxPositional) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      positional.insert(positional.end(), words.begin() + i + 1, words.end());
      break;
    }
    if (!isOptionWord(word)) {
      positional.push_back(word);
      continue;
    }
    OptionWord option = splitOptionWord(word);
    if (flagNames.count(option.name) && !option.value) {
      flags.insert(option.name);
    } else if (optionNames.count(option.name)) {
      if (!option.value) {
        if (i + 1 >= words.size()) throw UsageError("--" + option.name + " needs a value");
        option.value = words[++i];
      }
      options[option.name] = *option.value;
    } else {
      throw UsageError("unknown option '" + word + "'");
    }
  }
  if (positional.size() > maxPositional)
    throw UsageError("unexpected argument '" + positional[maxPositional] + "'");
}

long long Args::intOption(const std::string& name, long long fallback, long long minimum) const {
  auto found = options.find(name);
  if (found == options.end()) return fallback;
  auto number = parseInteger(found->second);
  if (!number || *number < minimum)
    throw UsageError("--" + name + " expects a number \u2265 " + std::to_string(minimum) +
                     ", got '" + found->second + "'");
  return *number;
}

}  // namespace orvane::CLI
