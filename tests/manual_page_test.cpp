// The manual page is set in roff from the usage table `orvane help` is printed from: what man shows
// is the table's text, word for word, and groff finds nothing to warn about (lintian fails the
// package on any groff message).
#include <gtest/gtest.h>

#include <regex>

#include "cli/ManualPage.h"
#include "core/Shell.h"
#include "fixtures/Fixtures.h"

using namespace orvane;

namespace {

// The text a reader sees, as groff lays the page out for a terminal: one line per paragraph
// (nothing wrapped or hyphenated), every run of blanks one space, no bold or underline.
struct Rendered {
  std::string text;
  std::string warnings;
};

std::optional<Rendered> render(const std::string& page) {
  auto groff = Shell::which("groff");
  if (!groff) return std::nullopt;
  orvane::testing::TempDir folder("orvane-manual");
  orvane::testing::writeFile(folder / "orvane.1", page);
  const Shell::Result run =
      Shell::run(*groff, {"-man", "-Tascii", "-P-cbou", "-rLL=1000n", "-ww", folder / "orvane.1"}, 60);
  return Rendered{std::regex_replace(run.out, std::regex("[ \n]+"), " "), run.err};
}

// A table holding what roff would read as its own: requests at the start of a line, a backslash,
// option hyphens, a synopsis too long for the help's column.
CLI::UsageTable awkwardTable() {
  return {
      .program = "Orvane",
      .summary = "a summary with a \\ in it",
      .synopsis = "orvane <command> [options]",
      .groups = {{{"first --flag [-x] (-y)", ".starts like a request"},
                  {"a synopsis far longer than the column of descriptions", "'starts like a request too"}},
                 {{"back\\slash", "C:\\new \\fBnot bold\\fR and a dry-run"}}},
      .notes = {".a note that starts with a dot", "--json at the start, and \\\\ two backslashes"},
  };
}

TEST(ManualPage, ShowsEveryLineOfTheTableAsWritten) {
  for (const auto& [what, table] : {std::pair{"an awkward table", awkwardTable()},
                                    std::pair{"orvane's own table", CLI::usageTable()}}) {
    const auto page = render(CLI::manualPage(table, "1.2.3", "2026-12-15"));
    if (!page) GTEST_SKIP() << "groff (package groff-base) is needed to read the manual page";
    EXPECT_EQ(page->warnings, "") << what;
    EXPECT_NE(page->text.find(" orvane - " + table.summary + " "), std::string::npos) << what << ":\n" << page->text;
    std::string notes;
    for (const auto& line : table.notes) notes += (notes.empty() ? "" : " ") + line;
    EXPECT_NE(page->text.find(" " + notes + " COMMANDS "), std::string::npos) << what << ":\n" << page->text;
    std::size_t at = 0;
    for (const auto& group : table.groups)
      for (const auto& line : group) {
        const std::size_t found = page->text.find(" " + line.synopsis + " " + line.description + " ", at);
        EXPECT_NE(found, std::string::npos) << what << ": " << line.synopsis << " after\n" << page->text.substr(at);
        if (found != std::string::npos) at = found;
      }
    EXPECT_NE(page->text.find("Orvane 1.2.3 2026-12-15"), std::string::npos) << what << ":\n" << page->text;
  }
}

// An option's hyphens are minus signs, so an option copied from the page is typed right; a
// hyphen inside a word stays a hyphen.
TEST(ManualPage, RoffTextMarksOptionHyphensAndGuardsRequests) {
  const struct {
    const char* text;
    const char* roff;
  } cases[] = {
      {"--json", "\\-\\-json"},
      {"[--dry-run] [--yes]", "[\\-\\-dry-run] [\\-\\-yes]"},
      {"(-h) or -h", "(\\-h) or \\-h"},
      {"pre-selected", "pre-selected"},
      {"a \\ b", "a \\e b"},
      {".dot", "\\&.dot"},
      {"'apostrophe", "\\&'apostrophe"},
      {"mid. 'sentence", "mid. 'sentence"},
  };
  for (const auto& c : cases) EXPECT_EQ(CLI::roffText(c.text), c.roff) << c.text;
}

}  // namespace
