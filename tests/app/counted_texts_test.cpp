// Every count in a text takes the noun, and the verb, that agree with it: the texts functions of
// the screens, the automation and the command line, each with 0, 1 and 2.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <QLocale>

#include "app/AutoClean.h"
#include "cli/CLI.h"
#include "core/History.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "screens/history/HistoryTexts.h"
#include "screens/lens/LensTexts.h"
#include "screens/list/ListTexts.h"
#include "screens/overview/OverviewRowTexts.h"
#include "screens/trash/TrashTexts.h"
#include "ui/Counted.h"

using namespace orvane;
using namespace orvane::screens;

namespace {

// One text function checked at the counts 0, 1 and 2. The function takes the count as a long, so
// each lambda casts it to whatever its own function takes, such as an int for the list texts or a
// std::size_t for the Trash's chosen count.
struct Case {
  const char* what;
  std::function<std::string(long)> text;
  // The index into this array is the count itself, so the singular form always sits in the middle
  // slot.
  std::array<std::string, 3> expected;  // for 0, 1 and 2
};

// The screen texts return QString; converting them to std::string lets EXPECT_EQ compare them with
// the plain expectations and print readable text when one fails.
std::string plain(const QString& text) { return text.toStdString(); }

// Builds count history entries, each with its own id and 1,000 bytes, so the freed total grows
// with the count: 0 entries give "0 bytes", 1 gives "1 KB" and 2 give "2 KB", as the History case
// expects.
std::vector<HistoryEntry> removals(long count) {
  std::vector<HistoryEntry> entries;
  for (long i = 0; i < count; ++i)
    entries.push_back({.id = std::to_string(i), .date = Clock::now(), .category = "Developer", .name = "n", .bytes = 1'000});
  // An empty vector for a count of 0 is what makes the summary read "Freed 0 bytes in total · 0
  // items".
  return entries;
}

}  // namespace

// Each case runs through all three counts, so a text that handles the singular but not zero or the
// plural fails under its own name.
TEST(CountedTexts, EveryCountAgreesWithItsNoun) {
  // A cached scan of 5 bytes dated just before the cases run; the last-run case reads it, and its
  // expected captions read this date as "1 second ago".
  const ScanCache::Entry cached{.bytes = 5, .items = 0, .date = Clock::now()};
  const Case cases[] = {
      {"counted", [](long n) { return counted(n, "copy", "copies"); }, {"0 copies", "1 copy", "2 copies"}},
      {"countedText", [](long n) { return plain(countedText(n, "item", "items")); }, {"0 items", "1 item", "2 items"}},
      {"the command line's plural", [](long n) { return CLI::plural(n, "item"); }, {"0 items", "1 item", "2 items"}},
      {"byteFormatter", [](long n) { return byteFormatter(n); }, {"0 bytes", "1 byte", "2 bytes"}},

      {"Darur Adur's progress", [](long n) { return plain(LensTexts::progressLine(n, 1.5)); },
       {"0 items · 1.5s", "1 item · 1.5s", "2 items · 1.5s"}},
      {"Darur Adur's summary", [](long n) { return plain(LensTexts::summary(3'000, n, 2)); },
       {"3 KB · 0 items · scanned in 2.0s", "3 KB · 1 item · scanned in 2.0s", "3 KB · 2 items · scanned in 2.0s"}},
      {"Darur Adur's smaller items", [](long n) { return plain(LensTexts::smallerItems(n)); },
       {"0 smaller items", "1 smaller item", "2 smaller items"}},

      {"the Trash's caption", [](long n) { return plain(TrashTexts::caption(n, false)); },
       {"in the Trash · 0 items", "in the Trash · 1 item", "in the Trash · 2 items"}},
      {"the Trash's totals", [](long n) { return plain(TrashTexts::totalsLine(n, 2'000'000, false)); },
       {"0 items · 2 MB", "1 item · 2 MB", "2 items · 2 MB"}},
      {"the Trash's delete title",
       [](long n) { return plain(TrashTexts::deleteTitle({.count = std::size_t(n), .bytes = 2'000'000})); },
       {"Delete 0 items immediately?", "Delete 1 item immediately?", "Delete 2 items immediately?"}},
      {"the Trash's delete message", [](long n) { return plain(TrashTexts::deleteMessage(n)); },
       {"They're deleted permanently. This can't be undone.", "It's deleted permanently. This can't be undone.",
        "They're deleted permanently. This can't be undone."}},
      {"the Trash's empty title",
       [](long n) { return plain(TrashTexts::emptyTitle({.count = std::size_t(n), .bytes = 5'000'000'000})); },
       {"Empty the Trash (0 items, 5 GB)?", "Empty the Trash (1 item, 5 GB)?", "Empty the Trash (2 items, 5 GB)?"}},

      {"History's summary", [](long n) { return plain(summaryLine({.entries = removals(n)})); },
       {"Freed 0 bytes in total · 0 items", "Freed 1 KB in total · 1 item", "Freed 2 KB in total · 2 items"}},

      {"a list's caption", [](long n) { return plain(ListTexts::caption({.loaded = true, .itemCount = int(n), .scanTime = 1})); },
       {"in total · 0 items · scanned in 1.0 s", "in total · 1 item · scanned in 1.0 s",
        "in total · 2 items · scanned in 1.0 s"}},
      {"a list's last run",
       [&](long n) {
         // The cached entry is const and captured by reference, so each call takes a copy and sets
         // only its item count, leaving the shared entry unchanged between counts.
         ScanCache::Entry last = cached;
         last.items = n;
         return plain(ListTexts::caption({.cached = last}));
       },
       {"Last time: 5 bytes in 0 items, 1 second ago. Updating…", "Last time: 5 bytes in 1 item, 1 second ago. Updating…",
        "Last time: 5 bytes in 2 items, 1 second ago. Updating…"}},
      {"a list's confirmation", [](long n) { return plain(ListTexts::selectionTitle("Delete", int(n), 1'000)); },
       {"Delete 0 items (1 KB)?", "Delete 1 item (1 KB)?", "Delete 2 items (1 KB)?"}},

      {"a dashboard row", [](long n) { return plain(rowSubtitle({.pane = Pane::clean, .bytes = 1, .items = n})); },
       {"All clear", "1 item", "2 items"}},
      {"the Uninstaller's dashboard row",
       [](long n) { return plain(rowSubtitle({.pane = Pane::apps, .bytes = 1, .items = n})); },
       {"All clear", "1 app", "2 apps"}},

      {"an automatic cleanup",
       [](long n) { return AutoClean::resultMessage({.whole = n, .bytes = 5}); },
       {"Auto-clean found nothing to remove.", "Auto-clean freed 5 bytes (1 item).", "Auto-clean freed 5 bytes (2 items)."}},
      {"an automatic cleanup that stopped part-way",
       [](long n) { return AutoClean::resultMessage({.left = n, .partial = n, .bytes = 5}); },
       {"Auto-clean found nothing to remove.", "Auto-clean freed 5 bytes (1 item, only in part).",
        "Auto-clean freed 5 bytes (2 items, 2 of them only in part)."}},
  };
  // The failure message names both the case and the count, since one case can pass at 1 and fail
  // at 0 or 2.
  for (const Case& c : cases)
    for (long n = 0; n < 3; ++n) EXPECT_EQ(c.text(n), c.expected[static_cast<std::size_t>(n)]) << c.what << " with " << n;
}

// A count of the window reads the same wherever it is grouped: in the header, the selection line and
// the message, whatever the locale. A question's counts are plain digits (below); the command line
// writes plain digits, which scripts read back as numbers.
TEST(CountedTexts, EveryCountIsGroupedTheSameWay) {
  // grouped puts a comma before every three digits counted from the right and keeps the sign. For
  // example, 1234567 becomes "1,234,567" and -5000 becomes "-5,000", while 999 stays as it is.
  const std::pair<long long, const char*> numbers[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {20000, "20,000"}, {1234567, "1,234,567"}, {-5000, "-5,000"}};
  for (const auto& [number, text] : numbers) EXPECT_EQ(grouped(number), text);
  // The C locale makes the texts formatted through QLocale group with commas the way grouped does.
  // The system locale is set again at the end so that later tests do not inherit this one.
  QLocale::setDefault(QLocale::c());
  // Every pair but the last is grouped. The command line's plural keeps "5000" ungrouped even
  // under the C locale, so the same count is shown two ways depending on where it goes.
  const std::pair<std::string, std::string> texts[] = {
      {plain(TrashTexts::caption(5000, false)), "in the Trash · 5,000 items"},
      {plain(TrashTexts::selectionSummary(20000, 0)), "20,000 selected · 0 bytes"},
      {plain(TrashTexts::headerText(20000, 500000)), "20,000 of 500,000 selected"},
      {plain(LensTexts::selectionLine(20000, 0)), "20,000 selected · 0 bytes"},
      {plain(countedText(5000, "item", "items")), "5,000 items"},
      {CLI::plural(5000, "item"), "5000 items"},
  };
  // The EXPECT macros do not stop the test on a mismatch, so the locale below is restored even
  // when a pair differs.
  for (const auto& [shown, expected] : texts) EXPECT_EQ(shown, expected);
  QLocale::setDefault(QLocale::system());
}

// Each screen asks in its own words, its counts in plain digits however large, in the title and
// in the sentences under it. Darur Adur's "item(s)" is the one form for every count; the others
// agree with the count.
TEST(Questions, EachScreenAsksInItsOwnWords) {
  // The C locale fixes how numbers and sizes are formatted here. That is why a count of 1234 must
  // appear as "1234" and not in a grouped form.
  QLocale::setDefault(QLocale::c());
  // three and one differ only in count. many pairs 1234 items with 5 GB to show that large counts
  // stay ungrouped. measuring is marked as not measured, which the empty title turns into "at
  // least 934 KB".
  const TrashTexts::Chosen three{.count = 3, .bytes = 934'000}, one{.count = 1, .bytes = 934'000},
      many{.count = 1234, .bytes = 5'000'000'000}, measuring{.count = 2, .bytes = 934'000, .measured = false};
  // With 1234 items to move to the Trash and 1234 that can be rebuilt, the list's message gives
  // one sentence to each group, and the second one opens with "The other 1234 items".
  const ListTexts::Effects mixed{.trashed = 1234, .rebuildable = 1234};
  // Each title is built while the array is initialised, under the C locale set just above, and
  // stays a QString until the check converts it.
  const struct {
    const char* what;
    QString title;
    const char* expected;
  } cases[] = {
      {"Projects", ListTexts::selectionTitle("Delete Leftovers", 3, 1'200'000'000), "Delete Leftovers 3 items (1.2 GB)?"},
      {"Large Files", ListTexts::selectionTitle("Move to Trash", 1, 934'000), "Move to Trash 1 item (934 KB)?"},
      {"a list of many", ListTexts::selectionTitle("Clean", 1234, 0), "Clean 1234 items (0 bytes)?"},
      {"a row's menu", ListTexts::singleTitle("Remove", "DerivedData"), "Remove: DerivedData?"},
      {"Darur Adur", LensTexts::confirmTitle(3, 1'200'000'000), "Move 3 item(s) (1.2 GB) to Trash?"},
      {"Darur Adur, one", LensTexts::confirmTitle(1, 934'000), "Move 1 item(s) (934 KB) to Trash?"},
      {"Darur Adur, many", LensTexts::confirmTitle(1234, 0), "Move 1234 item(s) (0 bytes) to Trash?"},
      {"the Trash's Delete", TrashTexts::deleteTitle(three), "Delete 3 items immediately?"},
      {"the Trash's row", TrashTexts::deleteTitle(one), "Delete 1 item immediately?"},
      {"the Trash's Delete of many", TrashTexts::deleteTitle(many), "Delete 1234 items immediately?"},
      {"the Trash's Empty", TrashTexts::emptyTitle(three), "Empty the Trash (3 items, 934 KB)?"},
      {"the Trash's Empty of many", TrashTexts::emptyTitle(many), "Empty the Trash (1234 items, 5 GB)?"},
      {"the Trash's Empty, measuring", TrashTexts::emptyTitle(measuring), "Empty the Trash (2 items, at least 934 KB)?"},
      {"the whole Trash", TrashTexts::wholeTitle(), "Empty the whole Trash?"},
      {"the Trash's Empty, its message", TrashTexts::emptyMessage(1234),
       "The 1234 items listed are deleted permanently; anything moved to the Trash since it was listed stays. This "
       "can't be undone."},
      {"the Trash's Delete, its message", TrashTexts::deleteMessage(1234, {.hidden = 1200, .search = true}),
       "1200 of them are hidden by the search. They're deleted permanently. This can't be undone."},
      {"a list's message", ListTexts::confirmMessage({}, mixed),
       "1234 items are moved to the Trash, where you can put them back. The other 1234 items are deleted for good "
       "and can be rebuilt, reinstalled or re-downloaded."},
  };
  // The case name tells which screen's wording differs, since several cases share the same
  // function.
  for (const auto& c : cases) EXPECT_EQ(plain(c.title), c.expected) << c.what;
  // Restores the locale for the tests that run after this one, matching the grouping test above.
  QLocale::setDefault(QLocale::system());
}
