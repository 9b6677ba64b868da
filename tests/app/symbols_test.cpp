#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <QImage>

#include "app/ScreenTable.h"
#include "app/SidebarEntries.h"
#include "ui/Symbols.h"
#include "providers/general/JunkModel.h"
#include "sources/SourceTable.h"
#include "support/QtApp.h"

using namespace orvane;

namespace {

// Where each name was found, for the failure message.
using Found = std::map<std::string, std::string>;

// The string literals and names of a C++ source, with comments, character literals and digit
// separators skipped: just enough to read the arguments of a call.
struct Token {
  enum Kind { literal, name, punctuation } kind;
  std::string text;
};

std::vector<Token> tokens(const std::string& source) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = source.size();
  auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '.'; };
  while (i < n) {
    const char c = source[i];
    if (source.compare(i, 2, "//") == 0) {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
    } else if (source.compare(i, 2, "/*") == 0) {
      i = source.find("*/", i) + 2;
    } else if (source.compare(i, 2, "R\"") == 0) {
      const std::size_t open = source.find('(', i);
      const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
      i = source.find(close, open) + close.size();
      out.push_back({Token::literal, ""});
    } else if (c == '"' || (c == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(source[i - 1]))))) {
      std::size_t end = i + 1;
      while (end < n && source[end] != c) end += source[end] == '\\' ? 2 : 1;
      if (c == '"') out.push_back({Token::literal, source.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t end = i;
      while (end < n && isNameChar(source[end])) ++end;
      out.push_back({Token::name, source.substr(i, end - i)});
      i = end;
    } else {
      if (std::string("(){}[],;").find(c) != std::string::npos) out.push_back({Token::punctuation, std::string(1, c)});
      ++i;
    }
  }
  return out;
}

// A group's symbol is the fourth argument of makeGroup (or of a provider's own `group` helper):
// a literal, or the `icon` of a table row when the argument reads `row.icon`. Table rows are the
// braced lists of that file whose first and fourth elements are literals.
void scanProvider(const std::string& file, const std::string& source, Found& found) {
  struct Frame {
    bool call = false;
    std::vector<std::vector<Token>> arguments{{}};
  };
  std::vector<Frame> frames;
  std::vector<std::string> rowIcons;
  bool readsRows = false;
  const std::vector<Token> all = tokens(source);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Token& token = all[k];
    if (token.kind == Token::punctuation && (token.text == "(" || token.text == "{" || token.text == "[")) {
      Frame frame;
      const bool named = k > 0 && all[k - 1].kind == Token::name;
      const std::string callee = named ? all[k - 1].text.substr(all[k - 1].text.rfind(':') + 1) : "";
      frame.call = token.text == "(" && (callee == "makeGroup" || callee == "group");
      frames.push_back(std::move(frame));
    } else if (token.kind == Token::punctuation && (token.text == ")" || token.text == "}" || token.text == "]")) {
      if (frames.empty()) continue;
      Frame frame = std::move(frames.back());
      frames.pop_back();
      if (frame.arguments.size() >= 4) {
        auto lone = [](const std::vector<Token>& argument) {
          return argument.size() == 1 && argument.front().kind == Token::literal;
        };
        const std::vector<Token>& fourth = frame.arguments[3];
        if (frame.call) {
          for (const Token& part : fourth) {
            if (part.kind == Token::literal) found.emplace(part.text, file);
            if (part.kind == Token::name && part.text.ends_with(".icon")) readsRows = true;
          }
        } else if (token.text == "}" && lone(frame.arguments[0]) && lone(fourth)) {
          rowIcons.push_back(fourth.front().text);
        }
      }
      // The parent argument sees what was inside, so `std::string("name")` still reads as a literal.
      // A mark keeps a nested list from reading as a lone literal.
      if (!frames.empty()) frames.back().arguments.back().push_back({Token::punctuation, token.text});
      if (!frames.empty())
        for (const auto& argument : frame.arguments)
          frames.back().arguments.back().insert(frames.back().arguments.back().end(), argument.begin(), argument.end());
    } else if (token.kind == Token::punctuation && token.text == "," && !frames.empty()) {
      frames.back().arguments.emplace_back();
    } else if (!frames.empty()) {
      frames.back().arguments.back().push_back(token);
    }
  }
  if (readsRows)
    for (const std::string& icon : rowIcons) found.emplace(icon, file + " (table)");
}

Found providerSymbols() {
  Found found;
  const std::filesystem::path root = std::filesystem::path(ORVANE_SOURCE_DIR) / "src" / "providers";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    scanProvider(entry.path().lexically_relative(ORVANE_SOURCE_DIR).string(), text.str(), found);
  }
  for (const JunkCategory& category : JunkModel::makeCategories()) found.emplace(category.icon, "Smart Clean categories");
  return found;
}

Found catalogueAndSampleSymbols() {
  Found found;
  for (const Source& screen : Sources::all()) found.emplace(screen.symbol, "sources: " + screen.title);
  for (const ScreenEntry& screen : screenTable()) found.emplace(screen.symbol, "screen: " + screen.title);
  for (Pane pane : allPanes())
    for (const GroupPtr& group : Sources::samples(pane).groups) found.emplace(group->icon, "sample: " + group->title);
  for (const SidebarEntry& entry : sidebarEntries())
    if (entry.kind == SidebarEntry::Kind::row) found.emplace(entry.symbol, "sidebar: " + entry.title);
  return found;
}

// Resolves when the registry knows the name and its bundled drawing paints something: the theme
// may lack the name on any system.
bool resolves(const std::string& name) {
  if (Symbols::icon(name).isNull()) return false;  // not in the registry
  const QImage image = Symbols::tinted(name, 24, Qt::black, 1.0).toImage();
  if (image.isNull()) return false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

}  // namespace

TEST(Symbols, EverySymbolAProviderTheCatalogueOrTheSamplesNameIsDrawn) {
  Found all = providerSymbols();
  // Both roads of the scan are alive: a literal argument and a table row.
  EXPECT_TRUE(all.contains("hammer.circle"));
  EXPECT_TRUE(all.contains("face.smiling"));
  all.merge(catalogueAndSampleSymbols());
  for (const auto& [name, where] : all) EXPECT_TRUE(resolves(name)) << '"' << name << "\" from " << where;
}

TEST(Symbols, TheScanReadsTheFourthArgumentAndTableRowsOnlyWhenRead) {
  struct Case {
    const char* source;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {R"(makeGroup("id", "Title", "", "a.b", {}); other("x", "y", "z", "not.this");)", {"a.b"}},
      {R"(return group(id, title(f), std::string("sub, with comma"), std::string("wrapped"), items);)", {"wrapped"}},
      // A digit separator and a comment holding a quote don't derail the reading.
      {"// don't\nmakeGroup(\"i\", 2'000, f(1, 2), \"after\");", {"after"}},
      {R"(const Row rows[] = {{"n", "T", "", "row.icon"}}; makeGroup(r.id, r.title, r.sub, r.icon);)", {"row.icon"}},
      {R"(const Args args[] = {{"git", "log", "-n", "--format"}};)", {}},
      // A table of rows, and an argument list that starts with a name, beside a row read.
      {R"(const Row rows[] = {{"a", "A", "", "one"}, {"b", "B", "", "two"}, {"c", "C", "", "three"}, {"d", "D", "", "four"}};
          run({{*tool, "x", "y", "-s"}}); makeGroup(r.id, r.title, r.sub, r.icon);)",
       {"one", "two", "three", "four"}},
  };
  for (const Case& c : cases) {
    Found found;
    scanProvider("case", c.source, found);
    std::set<std::string> names;
    for (const auto& [name, where] : found) names.insert(name);
    EXPECT_EQ(names, c.expected) << c.source;
  }
}

TEST(Symbols, UnknownNamesDoNotResolve) {
  EXPECT_FALSE(resolves("no.such.symbol"));
  EXPECT_TRUE(Symbols::icon("no.such.symbol").isNull());
}
