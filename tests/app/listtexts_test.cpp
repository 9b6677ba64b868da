// The cleanup list screen's decisions that need no window: captions, titles, messages, row texts,
// range selection, the group box, the layout by state, the roots bar's texts and the advisor's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>

#include "core/CleanupList.h"
#include "screens/list/AdvisorTexts.h"
#include "screens/list/ListLayout.h"
#include "screens/list/ListTexts.h"
#include "screens/list/RootsTexts.h"
#include "screens/list/RowTexts.h"
#include "screens/list/Selection.h"
#include "support/QtPrint.h"

using namespace orvane;
using namespace orvane::screens;
using ::testing::ElementsAre;

namespace {

// Fixture that fixes the process-wide default QLocale to US English before each test body, so
// grouped counts such as "1,204" and decimals such as "3.4" come out the same on every machine;
// nothing here restores the previous default afterwards.
class EnglishLocale : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Builds a test item whose id and name are both the given name; freeable defaults to 1000 bytes,
// which the select-all sums rely on unless a case passes 500 or std::nullopt.
OrvItem item(const std::string& name, bool selected = false, std::optional<ByteCount> freeable = 1000) {
  return OrvItem{.id = name, .name = name, .freeable = freeable, .selected = selected};
}

// Wraps items in a group whose id doubles as its title, with no badges and both trailing optionals
// empty; the group-body test shows the last optional is the group's note.
GroupPtr group(const std::string& id, std::vector<OrvItem> items) {
  return makeGroup(id, id, "", "folder", std::vector<Badge>{}, std::move(items), std::nullopt, std::nullopt);
}

// Snapshots each item's selected flag in list order, so selection changes can be checked with
// ElementsAre.
std::vector<bool> flags(const OrvGroup& group) {
  std::vector<bool> result;
  for (const auto& item : group.items()) result.push_back(item.selected);
  return result;
}

// Makes "word 1" through "word count"; a count of zero or less gives an empty list.
std::vector<std::string> numbered(const std::string& word, int count) {
  std::vector<std::string> result;
  for (int i = 1; i <= count; ++i) result.push_back(word + " " + std::to_string(i));
  return result;
}

}  // namespace

using Captions = EnglishLocale;

// The case order checks precedence: busy beats loaded, loaded beats the cache, and the cache beats
// the empty state.
TEST_F(Captions, ByStateFirstMatchWins) {
  using Input = ListTexts::CaptionInput;
  // 1,200,000,000 bytes reads as "1.2 GB" (powers of ten), 1204 items as "1,204", and a date 72
  // hours back as "3 days ago" in the cached caption below.
  const ScanCache::Entry cached{.bytes = 1'200'000'000, .items = 1204, .date = Clock::now() - std::chrono::hours(72)};
  struct Case {
    const char* what;
    Input input;
    QString caption;
  };
  const std::vector<Case> cases = {
      {"busy counts what the removals do", {.busy = true, .loaded = true, .progress = 3, .progressTotal = 12},
       "Working… 3 of 12 done"},
      {"busy never shows more done than of", {.busy = true, .progress = 1, .progressTotal = 0}, "Working… 1 of 1 done"},
      {"busy counts are never grouped", {.busy = true, .progress = 1500, .progressTotal = 2000},
       "Working… 1500 of 2000 done"},
      {"junk, grouped count", {.loaded = true, .junk = true, .itemCount = 1204, .scanTime = 3.4},
       "can be freed · 1,204 items · scanned in 3.4 s"},
      {"not junk", {.loaded = true, .itemCount = 2, .scanTime = 3.4}, "in total · 2 items · scanned in 3.4 s"},
      {"one item is singular", {.loaded = true, .itemCount = 1, .scanTime = 1}, "in total · 1 item · scanned in 1.0 s"},
      {"no item is plural", {.loaded = true, .itemCount = 0, .scanTime = 1}, "in total · 0 items · scanned in 1.0 s"},
      {"zero seconds", {.loaded = true, .itemCount = 2, .scanTime = 0}, "in total · 2 items · scanned in 0.0 s"},
      {"one decimal", {.loaded = true, .itemCount = 2, .scanTime = 12.04}, "in total · 2 items · scanned in 12.0 s"},
      {"loaded wins over the cache", {.loaded = true, .itemCount = 2, .scanTime = 1, .cached = cached},
       "in total · 2 items · scanned in 1.0 s"},
      {"the last run while scanning", {.cached = cached}, "Last time: 1.2 GB in 1,204 items, 3 days ago. Updating…"},
      {"nothing known", {}, "Looking for things you can safely remove"},
  };
  // Each case's label is streamed into the failure, so a broken row names itself.
  for (const auto& c : cases) EXPECT_EQ(ListTexts::caption(c.input), c.caption) << c.what;

  // A cache dated now still reads "1 second ago" rather than zero, and 5 bytes and 1 item keep
  // their singular or unit forms.
  EXPECT_EQ(ListTexts::caption({.cached = ScanCache::Entry{.bytes = 5, .items = 1, .date = Clock::now()}}),
            "Last time: 5 bytes in 1 item, 1 second ago. Updating…");
}

TEST_F(Captions, HeaderValueTitlesAndResultSymbol) {
  // With the flag set the byte total is formatted to two decimals; without it the same bytes are
  // ignored and "Scanning…" shows.
  EXPECT_EQ(ListTexts::headerValue(true, 25'630'000'000), "25.63 GB");
  EXPECT_EQ(ListTexts::headerValue(false, 25'630'000'000), "Scanning…");

  EXPECT_EQ(ListTexts::singleTitle("Remove", "DerivedData"), "Remove: DerivedData?");
  // The action word comes first, then the count and the formatted bytes in parentheses: 3 items
  // and 1,200,000,000 bytes give "3 items (1.2 GB)".
  EXPECT_EQ(ListTexts::selectionTitle("Delete Leftovers", 3, 1'200'000'000), "Delete Leftovers 3 items (1.2 GB)?");
  EXPECT_EQ(ListTexts::selectionTitle("Clean", 1, 5), "Clean 1 item (5 bytes)?");
  EXPECT_EQ(ListTexts::selectionTitle("Clean", 0, 0), "Clean 0 items (0 bytes)?");
  // Unlike the caption's item count, a title's count is not locale-grouped even under the English
  // fixture.
  EXPECT_EQ(ListTexts::selectionTitle("Clean", 1234, 0), "Clean 1234 items (0 bytes)?") << "a title's count is plain digits";

  // A result that reports failures, or an item left alone, gets the warning symbol; a plain
  // "Freed" line gets the checkmark.
  EXPECT_EQ(ListTexts::resultSymbol("Freed 2 GB. 1 failed: x"), "exclamationmark.triangle");
  EXPECT_EQ(ListTexts::resultSymbol("Freed 2 GB. old.bin was left alone: what its name holds now isn't what was listed."),
            "exclamationmark.triangle")
      << "what was left alone didn't go either";
  EXPECT_EQ(ListTexts::resultSymbol("Freed 2 GB."), "checkmark.circle");
  EXPECT_EQ(ListTexts::resultSymbol("Failed"), "checkmark.circle") << "the test is case-sensitive";

  // With no message of its own, the screen's blurb is appended to a generic sentence; a given
  // message replaces both, and the blurb is dropped.
  EXPECT_EQ(ListTexts::allClearMessage(std::nullopt, "Blurb."), "Nothing to clean here right now. Blurb.");
  EXPECT_EQ(ListTexts::allClearMessage("No projects found.", "Blurb."), "No projects found.");
  // The argument says whether everything is already selected, so the button offers the opposite
  // action.
  EXPECT_EQ(ListTexts::selectAllTitle(false), "Select All");
  EXPECT_EQ(ListTexts::selectAllTitle(true), "Deselect All");
}

// Runs without the locale fixture, so the overflow count below is checked as plain digits.
TEST(ConfirmMessage, ListsSixWarningsAtMost) {
  const QString closing = "This can't be undone, and what's named above can't simply be rebuilt or re-downloaded.";
  const ListTexts::Effects warned{.warned = 1};
  // Warnings become bullets under "Heads up:", then a blank line and the closing chosen by the
  // effects; one warned delete picks the "can't simply be rebuilt" closing.
  EXPECT_EQ(ListTexts::confirmMessage({"a: unpushed"}, warned), "Heads up:\n• a: unpushed\n\n" + closing);
  const QString six = "Heads up:\n• w 1\n• w 2\n• w 3\n• w 4\n• w 5\n• w 6";
  EXPECT_EQ(ListTexts::confirmMessage(numbered("w", 6), warned), six + "\n\n" + closing);
  // Only the first six warnings are listed; the rest collapse to one bullet counting count minus
  // six: 7 gives "1 more", 1006 gives "1000 more".
  EXPECT_EQ(ListTexts::confirmMessage(numbered("w", 7), warned), six + "\n• …and 1 more\n\n" + closing);
  EXPECT_EQ(ListTexts::confirmMessage(numbered("w", 1006), warned), six + "\n• …and 1000 more\n\n" + closing);
}

// Each confirmation says what confirming does to what is chosen: a move to the Trash can be put
// back, the Trash's own items go for good, and only deletes no warning names are said to come back
// by rebuilding or re-downloading. A screen that neither deletes nor moves says what it does.
TEST(ConfirmMessage, SaysWhatHappensToWhatIsChosen) {
  using Effects = ListTexts::Effects;
  // The closing when every chosen item is a plain delete that can be rebuilt.
  const QString fixed = "This can't be undone, but everything listed here can be rebuilt, reinstalled or re-downloaded.";
  const struct {
    const char* what;
    Effects effects;
    std::optional<Pane> screen;
    QString closing;
  } cases[] = {
      {"rebuildable deletes", {.rebuildable = 3}, Pane::projects, fixed},
      {"one move to the Trash", {.trashed = 1}, Pane::large, "It's moved to the Trash, where you can put it back."},
      {"moves to the Trash", {.trashed = 4}, Pane::large, "They're moved to the Trash, where you can put them back."},
      {"a warned delete", {.warned = 1}, Pane::projects,
       "This can't be undone, and what's named above can't simply be rebuilt or re-downloaded."},
      {"worktrees, whose branches stay", {.warned = 1, .rebuildable = 2}, Pane::worktrees,
       "Each worktree's folder, with what was never committed in it, is deleted, and git's record of it; its branch "
       "and commits stay in the repository."},
      {"warned and plain deletes", {.warned = 1, .rebuildable = 2}, Pane::projects,
       "This can't be undone: what's named above can't simply be rebuilt or re-downloaded; the rest can be "
       "rebuilt, reinstalled or re-downloaded."},
      {"the Trash group alone", {.trashDeleted = 2}, Pane::clean, "The selected Trash items are deleted permanently."},
      {"the Trash group with caches", {.trashDeleted = 1, .rebuildable = 5}, Pane::clean,
       "The selected Trash item is deleted permanently. The other 5 items are deleted for good and can be rebuilt, "
       "reinstalled or re-downloaded."},
      {"moves beside a delete", {.trashed = 2, .rebuildable = 1}, Pane::ai,
       "2 items are moved to the Trash, where you can put them back. The other item is deleted for good and can be "
       "rebuilt, reinstalled or re-downloaded."},
      {"a move beside a warned delete", {.trashed = 1, .warned = 1}, Pane::ai,
       "1 item is moved to the Trash, where you can put it back. The other item is deleted for good, and what's "
       "named above can't simply be rebuilt or re-downloaded."},
      {"git compacts", {.warned = 2}, Pane::git,
       "Git packs the loose objects and deletes unreachable ones for good; this can't be undone."},
      {"the dedupe clones", {.rebuildable = 2}, Pane::dedupe,
       "Nothing is deleted: each copy becomes a clone of the file it duplicates and stays where it is."},
  };
  // With no warnings only the closing remains. For the worktrees, git and dedupe screens it is
  // that screen's own sentence whatever the counts; for the others it is built from the counts,
  // e.g. trashed 2 plus rebuildable 1 says "2 items are moved" and then "The other item", in the
  // singular.
  for (const auto& c : cases)
    EXPECT_EQ(ListTexts::confirmMessage({}, c.effects, ListTexts::ownEffect(c.screen)), c.closing) << c.what;
  // No screen means no screen-specific sentence, so the closing falls back to the counts.
  EXPECT_EQ(ListTexts::ownEffect(std::nullopt), std::nullopt);
}

// Which effect each chosen item counts under: the Trash group's items are deleted from the Trash,
// a move (by its action, or an uninstall whose hint says the Trash) is a move, and of the deletes
// those a warning names are told apart.
TEST(ConfirmMessage, EachItemCountsUnderWhatItsActionDoes) {
  // Local builder that shadows the file-level item() so each item can carry a specific action.
  auto item = [](const std::string& id, OrvAction action) {
    return OrvItem{.id = id, .name = id, .action = std::move(action)};
  };
  OrvItem cache = item("cache", OrvAction::removePaths({"/c"}));
  OrvItem trashed = item("trashed", OrvAction::removePaths({"/t"}));
  OrvItem iso = item("iso", OrvAction::trash({"/i"}));
  // A counting action is neither a path removal nor a trash move; only its restore hint decides
  // how it counts.
  OrvItem app = item("app", OrvAction::counting([] { return Road::Outcome::unmeasured(); }));
  app.restoreHint = "In the Trash until emptied; reinstall from the developer's site";
  OrvItem worktree = item("worktree", OrvAction::run({{"/usr/bin/git", "worktree", "remove", "/w"}}));
  worktree.warning = "worktree: commits not on any remote";
  OrvItem film = item("film", OrvAction::trash({"/f"}));
  film.warning = "part of a library";
  auto caches = makeGroup("caches", "Caches", "", "", std::vector<Badge>{},
                          std::vector<OrvItem>{cache, iso, app, worktree, film}, std::nullopt, std::nullopt);
  auto trash = makeGroup("trash", "Trash", "", "", std::vector<Badge>{}, std::vector<OrvItem>{trashed}, std::nullopt,
                         std::nullopt);
  // Marking the group as the Trash makes its items count as permanent Trash deletes, even though
  // the action is the same path removal that "cache" uses.
  trash->inTrash = true;
  // Trace: trashed counts as a Trash delete; iso and film move by their trash action, and app
  // moves because its hint names the Trash, giving 3 moves; film's warning does not make it a
  // warned delete, since a move isn't a delete. The worktree is the one warned delete, and cache
  // the one rebuildable delete.
  EXPECT_EQ(Selection::effects({cache, trashed, iso, app, worktree, film}, {caches, trash}),
            (ListTexts::Effects{.trashDeleted = 1, .trashed = 3, .warned = 1, .rebuildable = 1}));
  // An empty selection yields all-zero effects, whatever groups are passed.
  EXPECT_EQ(Selection::effects({}, {caches, trash}), ListTexts::Effects{});
}

// The column shows freeable bytes, not size. Unknown freeable shows a dash; 0 freeable with a
// known positive size shows "shared" with its flag set; 0 of 0 stays "0 bytes".
TEST(RowTexts, SizeColumnAndItsHoverText) {
  struct Case {
    const char* what;
    std::optional<ByteCount> size, freeable;
    RowTexts::SizeText text;
    QString tooltip;
  };
  // Every tooltip that has a size ends with this note, even when nothing is shared.
  const QString shared = " (data shared with clones or hard links isn't freed)";
  const std::vector<Case> cases = {
      {"nothing measured", std::nullopt, std::nullopt, {"—"}, ""},
      {"size alone still shows the dash", 4096, std::nullopt, {"—"}, "Takes 4 KB · frees 0 bytes" + shared},
      {"all shared", 4096, 0, {"shared", true}, "Takes 4 KB · frees 0 bytes" + shared},
      {"nothing at all", 0, 0, {"0 bytes"}, "Takes 0 bytes · frees 0 bytes" + shared},
      {"freeable without size", std::nullopt, 0, {"0 bytes"}, ""},
      {"freeable", 10'000'000, 4'000'000, {"4 MB"}, "Takes 10 MB · frees 4 MB" + shared},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RowTexts::sizeText(c.size, c.freeable), c.text) << c.what;
    EXPECT_EQ(RowTexts::sizeTooltip(c.size, c.freeable), c.tooltip) << c.what;
  }
}

// The home prefix is replaced only where a slash follows it, and at every such place in the text,
// so a path list shortens each entry.
TEST(RowTexts, DetailShortensEveryHomeFolderPathFollowedByASlash) {
  const std::string home = "/Users/quill";
  EXPECT_EQ(RowTexts::detailText("/Users/quill/Developer/app", home), "~/Developer/app");
  EXPECT_EQ(RowTexts::detailText("2 copies · /Users/quill/a, /Users/quill/b", home), "2 copies · ~/a, ~/b");
  // A longer folder name that merely starts with the home path, or the bare home path with no
  // slash after it, is left unchanged.
  EXPECT_EQ(RowTexts::detailText("/Users/quillx/app", home), "/Users/quillx/app");
  EXPECT_EQ(RowTexts::detailText("/Users/quill", home), "/Users/quill");
  EXPECT_EQ(RowTexts::detailText("", home), "");
}

// The check holds a state, a symbol, a flag that is set for some or all, and visibility, which is
// false only for an empty group. A click selects everything unless every item is already selected.
TEST(GroupBox, ThreeStatesAndWhatAClickSets) {
  using State = RowTexts::GroupCheck::State;
  struct Case {
    const char* what;
    std::vector<OrvItem> items;
    RowTexts::GroupCheck check;
    bool clickSets;
  };
  const std::vector<Case> cases = {
      {"empty: invisible", {}, {State::none, "square", false, false}, true},
      {"none", {item("a"), item("b")}, {State::none, "square", false, true}, true},
      {"two of three", {item("a", true), item("b", true), item("c")}, {State::some, "minus.square.fill", true, true},
       true},
      {"all", {item("a", true), item("b", true)}, {State::all, "checkmark.square.fill", true, true}, false},
  };
  for (const auto& c : cases) {
    const auto check = RowTexts::groupCheck(c.items);
    EXPECT_EQ(check, c.check) << c.what;
    EXPECT_EQ(RowTexts::groupToggleTarget(check), c.clickSets) << c.what;
  }

  // Trace: two of three are selected, so the state is some and a click selects all three; the
  // state is then all, so the next click clears every item.
  auto g = group("g", {item("a", true), item("b", true), item("c")});
  Selection::setGroup(*g, RowTexts::groupToggleTarget(RowTexts::groupCheck(g->items())));
  EXPECT_THAT(flags(*g), ElementsAre(true, true, true));
  Selection::setGroup(*g, RowTexts::groupToggleTarget(RowTexts::groupCheck(g->items())));
  EXPECT_THAT(flags(*g), ElementsAre(false, false, false));
}

// An empty group gets a stock note; a group's own note wins even when it has items; a plain group
// with items has no note.
TEST(GroupBody, NoteOrNothingToClean) {
  auto empty = group("e", {});
  // The stock note applies only when the group has no items and no note of its own.
  EXPECT_EQ(RowTexts::groupBodyNote(*empty), "Nothing to clean here.");
  auto noted = makeGroup("n", "n", "", "folder", std::vector<Badge>{}, std::vector<OrvItem>{item("a")}, std::nullopt,
                         std::string("Docker isn't running."));
  EXPECT_EQ(RowTexts::groupBodyNote(*noted), "Docker isn't running.");
  EXPECT_EQ(RowTexts::groupBodyNote(*group("g", {item("a")})), std::nullopt);
}

// rangeFor takes the anchor, the clicked group's id, the clicked index and the group's item count
// (6 here), and returns an inclusive low-to-high range; without Shift, or with an unusable anchor,
// the range is the clicked item alone.
TEST(RangeSelection, ShiftSelectsFromTheAnchorWithinOneGroup) {
  using Selection::Anchor;
  using RangeSelection::Range;
  struct Case {
    const char* what;
    std::optional<Anchor> anchor;
    int index;
    bool shift;
    Range range;
  };
  const std::vector<Case> cases = {
      {"no shift", Anchor{"g", 2}, 5, false, {5, 5}},
      {"shift after the anchor", Anchor{"g", 2}, 5, true, {2, 5}},
      {"shift before the anchor", Anchor{"g", 5}, 2, true, {2, 5}},
      {"shift on the anchor", Anchor{"g", 3}, 3, true, {3, 3}},
      {"shift without anchor", std::nullopt, 4, true, {4, 4}},
      {"anchor in another group", Anchor{"other", 1}, 4, true, {4, 4}},
      {"anchor past the group's end after a rescan", Anchor{"g", 6}, 1, true, {1, 1}},
      {"anchor on the last item", Anchor{"g", 5}, 0, true, {0, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(Selection::rangeFor(c.anchor, "g", c.index, 6, c.shift), c.range) << c.what;
}

// applyRange sets the range from rangeFor to the given value and returns an anchor at the clicked
// index in that group.
TEST(RangeSelection, ApplyRangeSetsTheClickedStateAndMovesTheAnchor) {
  auto g = group("g", {item("0"), item("1"), item("2", true), item("3"), item("4"), item("5")});
  int notified = 0;
  auto watching = g->changed.connect([&](const std::string& property) { notified += property == "items"; });

  // Item 2 starts selected, so this click clears it; the next click sets it again and leaves the
  // anchor on 2.
  auto anchor = Selection::applyRange(*g, std::nullopt, 2, false, false);
  EXPECT_EQ(anchor, (Selection::Anchor{"g", 2}));
  anchor = Selection::applyRange(*g, anchor, 2, true, false);
  anchor = Selection::applyRange(*g, anchor, 5, true, true);  // Shift-click on item 5 after item 2
  EXPECT_THAT(flags(*g), ElementsAre(false, false, true, true, true, true));
  EXPECT_EQ(anchor, (Selection::Anchor{"g", 5}));
  anchor = Selection::applyRange(*g, anchor, 3, false, true);  // and back: deselects 3 to 5
  EXPECT_THAT(flags(*g), ElementsAre(false, false, true, false, false, false));
  // Each of the four calls changed at least one item and notified "items" once: clear 2, set 2,
  // set 2 to 5, clear 3 to 5.
  EXPECT_EQ(notified, 4) << "one notification per change, however many items it set";

  auto other = group("other", {item("a"), item("b"), item("c")});
  // The anchor belongs to group "g", so in "other" the Shift-click acts on item 2 alone and moves
  // the anchor there.
  anchor = Selection::applyRange(*other, anchor, 2, true, true);
  EXPECT_THAT(flags(*other), ElementsAre(false, false, true)) << "a range never crosses groups";
  EXPECT_EQ(anchor, (Selection::Anchor{"other", 2}));
}

TEST(SelectAll, SelectsUnlessAllAreSelectedAndSummarises) {
  std::vector<GroupPtr> groups = {group("a", {item("1", true), item("2", false, 500)}),
                                  group("b", {item("3", true, std::nullopt)})};
  // Trace: 3 items; items 1 and 3 are selected; their freeable is 1000 plus 0, since item 3's
  // freeable is missing.
  auto summary = Selection::summarize(groups);
  EXPECT_EQ(summary.items, 3);
  EXPECT_EQ(summary.selected, 2);
  EXPECT_EQ(summary.selectedBytes, 1000) << "a missing freeable counts 0";
  EXPECT_FALSE(summary.allSelected());
  // Not all are selected, so toggling selects every item: 1000 + 500 + 0 = 1500 bytes. Once all
  // are selected, the next toggle clears them all.
  Selection::toggleAll(groups);
  EXPECT_TRUE(Selection::summarize(groups).allSelected());
  EXPECT_EQ(Selection::summarize(groups).selectedBytes, 1500);
  Selection::toggleAll(groups);
  EXPECT_EQ(Selection::summarize(groups).selected, 0);

  auto warned = item("w");
  warned.warning = "w: unpushed";
  // Only items with a warning contribute, in list order.
  EXPECT_THAT(Selection::warnings({item("a"), warned, item("b")}), ElementsAre("w: unpushed"));
}

// A layout is a header flag, the content kind and a footer flag. The header shows while loading or
// when a loaded list has items. The content is a skeleton only while loading with nothing loaded.
// A loaded list with anything to show stays a list, even with zero items, and the footer needs
// loaded items or a removal's result.
TEST(ListLayoutByState, HeaderContentAndFooter) {
  using Content = ListLayout::Content;
  struct Case {
    const char* what;
    ListLayout::Input input;
    ListLayout layout;
  };
  const std::vector<Case> cases = {
      {"never scanned", {}, {false, Content::scan, false}},
      {"first scan", {.loading = true}, {true, Content::skeleton, false}},
      {"rescan keeps the list", {.loaded = true, .loading = true, .itemCount = 3, .anyContent = true},
       {true, Content::list, true}},
      {"loaded with items", {.loaded = true, .itemCount = 3, .anyContent = true}, {true, Content::list, true}},
      {"loaded, no items but a group note", {.loaded = true, .itemCount = 0, .anyContent = true},
       {false, Content::list, false}},
      {"loaded with nothing", {.loaded = true}, {false, Content::allClear, false}},
      // A removal's result line stays under whatever the screen shows once it has rescanned.
      {"emptied by a removal", {.loaded = true, .result = true}, {false, Content::allClear, true}},
      {"a group note left by a removal", {.loaded = true, .anyContent = true, .result = true},
       {false, Content::list, true}},
      {"rescanning after a removal", {.loading = true, .result = true}, {true, Content::skeleton, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListLayout::of(c.input), c.layout) << c.what;
}

TEST(RootsChips, LabelsFromTheHomeFolder) {
  const std::string home = "/Users/quill";
  // The home folder itself is named, a folder under it gets a "~/" prefix, and anything else,
  // including a sibling whose name only starts with the home path, is shown in full.
  EXPECT_EQ(RootsTexts::chipLabel("/Users/quill", home), "Home");
  EXPECT_EQ(RootsTexts::chipLabel("/Users/quill/Code", home), "~/Code");
  EXPECT_EQ(RootsTexts::chipLabel("/Volumes/Work", home), "/Volumes/Work");
  EXPECT_EQ(RootsTexts::chipLabel("/Users/quill2/Code", home), "/Users/quill2/Code");
  EXPECT_EQ(RootsTexts::moreLabel(3), "and 3 more");
}

TEST(RootsChips, AdditionMessageNamesRefusals) {
  const std::string home = "/home/q";
  ProjectRoots::Addition addition{.roots = {"/home/q", "/home/q/Code"},
                                  .refused = {{"/usr", ProjectRoots::Refusal::outside}}};
  // The message is the refusal text for each refused path; with no refusals it is empty, even
  // though roots were added.
  EXPECT_EQ(RootsTexts::additionMessage(addition),
            QString::fromStdString(ProjectRoots::refusalText("/usr", ProjectRoots::Refusal::outside)));
  EXPECT_EQ(RootsTexts::additionMessage({.roots = {home}}), "");
}

using AdvisorExplanation = EnglishLocale;

// The saving is duplicated minus unique bytes. At 500,000,000 or more it counts as saving; any
// smaller amount, including a negative one when unique exceeds duplicated, is not worth it;
// nothing is duplicated only when both are zero.
TEST_F(AdvisorExplanation, ThresholdOfHalfAGigabyte) {
  using Kind = AdvisorTexts::Explanation::Kind;
  struct Case {
    const char* what;
    ByteCount dup, unique;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"nothing duplicated", 0, 0, Kind::nothing},
      {"just under", 1'499'999'999, 1'000'000'000, Kind::notWorthIt},
      {"exactly half a gigabyte", 1'500'000'000, 1'000'000'000, Kind::saving},
      {"one byte", 1, 0, Kind::notWorthIt},
      {"unique above dup", 1'000, 5'000, Kind::notWorthIt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdvisorTexts::explain({.duplicatedTotal = c.dup, .uniqueTotal = c.unique}).kind, c.kind) << c.what;

  // A negative dup (which the advisor never reports) still never shows a negative saving.
  auto negative = AdvisorTexts::explain({.duplicatedTotal = -1, .uniqueTotal = 2'000'000'000});
  // The difference of -2,000,000,001 is clamped to 0 before it is formatted into the headline.
  EXPECT_EQ(negative.headline, "Switching to pnpm could save about 0 bytes");
}

TEST_F(AdvisorExplanation, TextsOfEachKind) {
  auto saving = AdvisorTexts::explain({.duplicatedTotal = 3'000'000'000, .uniqueTotal = 1'000'000'000, .packages = 12'500});
  // 3,000,000,000 minus 1,000,000,000 gives the headline's "2 GB"; the body repeats both totals
  // and the package count grouped as "12,500".
  EXPECT_EQ(saving.headline, "Switching to pnpm could save about 2 GB");
  EXPECT_EQ(saving.body,
            "Your npm, Yarn and Bun projects keep 3 GB in node_modules, made of 12,500 package copies. pnpm keeps one "
            "shared copy of each package version (about 1 GB here) and links it into every project.");
  // The how-to is rich text: the command sits in a code element with its ampersands escaped, and
  // no Markdown backticks remain.
  EXPECT_THAT(saving.howTo.toStdString(), ::testing::HasSubstr("<code>pnpm import &amp;&amp; pnpm install</code>"));
  EXPECT_THAT(saving.howTo.toStdString(), ::testing::Not(::testing::HasSubstr("`")));

  const QString small = "Your npm, Yarn and Bun projects use 700 MB of real space, about what one shared copy of each "
                        "package would take, so switching to pnpm wouldn't save much. ";
  // Below the threshold the body quotes the duplicated total as the real space used and then picks
  // its last sentence from clonesPossible.
  EXPECT_EQ(AdvisorTexts::explain({.duplicatedTotal = 700'000'000, .uniqueTotal = 600'000'000, .clonesPossible = true}).body,
            small + "Their node_modules are likely already reflink clones.");
  EXPECT_EQ(AdvisorTexts::explain({.duplicatedTotal = 700'000'000, .uniqueTotal = 600'000'000}).body,
            small + "On this volume each copy takes its own space, so your projects simply share few packages.");
  EXPECT_EQ(AdvisorTexts::progressText(0), "Reading packages… 0");
  // The running count is locale-grouped like the other counts under this fixture.
  EXPECT_EQ(AdvisorTexts::progressText(12'500), "Reading packages… 12,500");
}

// The sentence above the table is true of the table: it names the managers the table lists, and
// says why nothing is duplicated rather than claim pnpm for projects listed under npm.
TEST_F(AdvisorExplanation, TheTextSaysWhatTheTableShows) {
  // Rows carry a project, its manager's name and a byte size; the managers named in the body come
  // from these rows.
  auto row = [](const char* project, const char* manager, ByteCount size) { return AdvisorRow{project, manager, size}; };
  const std::vector<AdvisorRow> fiveNpm = {row("a", "npm", 0), row("b", "npm", 0), row("c", "npm", 0),
                                           row("d", "npm", 0), row("e", "npm", 0)};
  const struct {
    const char* what;
    AdvisorReport report;
    QString body;
  } cases[] = {
      {"nothing listed", {}, "No node_modules folders were found in your projects. Nothing to suggest."},
      {"every project on pnpm", {.rows = {row("a", "pnpm", 9000), row("b", "pnpm", 0)}},
       "Your JavaScript projects already use pnpm. Nothing to suggest."},
      {"npm projects that free nothing", {.rows = fiveNpm},
       "Your npm projects' node_modules take no real space of their own, so switching to pnpm wouldn't save any. "
       "Nothing to suggest."},
      {"clones of other copies", {.rows = {row("a", "yarn", 0), row("b", "pnpm", 0), row("c", "npm", 0)}, .clonesPossible = true},
       "Your npm and Yarn projects' node_modules take no real space of their own, so switching to pnpm wouldn't "
       "save any. Their files are likely reflink clones of other copies. Nothing to suggest."},
      {"a saving names the table's managers",
       {.rows = {row("a", "bun", 2'000'000'000), row("b", "npm", 1'000'000'000)}, .duplicatedTotal = 3'000'000'000,
        .uniqueTotal = 1'000'000'000, .packages = 10},
       "Your npm and Bun projects keep 3 GB in node_modules, made of 10 package copies. pnpm keeps one shared copy "
       "of each package version (about 1 GB here) and links it into every project."},
      {"a project of mixed managers can be any of them",
       {.rows = {row("a", "mixed", 700'000'000)}, .duplicatedTotal = 700'000'000, .uniqueTotal = 600'000'000},
       "Your npm, Yarn and Bun projects use 700 MB of real space, about what one shared copy of each package would "
       "take, so switching to pnpm wouldn't save much. On this volume each copy takes its own space, so your "
       "projects simply share few packages."},
  };
  for (const auto& c : cases) EXPECT_EQ(AdvisorTexts::explain(c.report).body, c.body) << c.what;
}
