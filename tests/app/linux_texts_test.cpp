/*
 * Checks that no text a Linux user can read names a word or place that exists only on the other
 * desktop platform, and that summaries of what cleaning clears promise no developer-tool category
 * that can't exist here. macOnly compiles the forbidden patterns once. collect walks a widget tree
 * and appends every readable string, tagged with where it came from, to a shared vector. The
 * LinuxTexts fixture owns a fixture home and that vector, so strings built straight from the texts
 * files and strings read off live widgets land in one list, which expectLinuxOnly searches against
 * every pattern at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/MainWindow.h"
#include "app/SettingsTexts.h"
#include "app/SettingsWindow.h"
#include "app/TrayPanel.h"
#include "app/TrayTexts.h"
#include "cli/CLI.h"
#include "fixtures/Fixtures.h"
#include "platform/Names.h"
#include "screens/lens/LensTexts.h"
#include "screens/list/AdvisorTexts.h"
#include "screens/list/ListTexts.h"
#include "screens/onboarding/OnboardingTexts.h"
#include "screens/onboarding/OnboardingView.h"
#include "screens/overview/Recommendations.h"
#include "screens/trash/TrashTexts.h"
#include "screens/trash/TrashView.h"
#include "sources/SourceTable.h"
#include "support/QtApp.h"
#include "ui/AccessSettings.h"
#include "ui/Prefs.h"
#include "ui/Reveal.h"
#include "ui/Services.h"
#include "ui/WindowModels.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;

namespace {

// Words and places that exist only on a Mac. The demonstration samples are left out: their paths
// are fixed as they are.
const std::vector<std::pair<std::string, std::regex>>& macOnly() {
  // Built on the first call and kept for the rest of the process. Each regex is stored beside its
  // source text so a failure can name the word that matched. std::regex uses the ECMAScript
  // grammar by default, so \b is a word boundary and matching is case-sensitive.
  static const std::vector<std::pair<std::string, std::regex>> words = [] {
    std::vector<std::pair<std::string, std::regex>> list;
    // The last pattern only matches "Applications" when it is not directly after a slash. So
    // "/Applications" and "~/Applications" pass as paths, which the case table below checks. A
    // bare "Applications" at the start of a text or after a space is caught.
    for (const char* pattern :
         {"\\bMac\\b", "Finder", "[Mm]enu bar", "System Settings", "Privacy & Security", "Privacy Settings",
          "Full Disk Access", "App Management", "iPhone", "iOS backups", "Mail and Messages attachments",
          "Applications folder", "(^|[^/])\\bApplications\\b"})
      list.emplace_back(pattern, std::regex(pattern));
    return list;
  }();
  return words;
}

// Every text a user can read in the widget and everything below it, hidden pages and menus included.
void collect(const QWidget* root, const std::string& where, std::vector<std::pair<std::string, QString>>& texts) {
  // Empty strings are skipped, so widgets with no tooltip or title add nothing, and the non-empty
  // check in expectLinuxOnly only counts real text.
  auto add = [&](const QString& text) {
    if (!text.isEmpty()) texts.emplace_back(where, text);
  };
  // The casts are independent ifs, not an else chain. A widget that is several of these types at
  // once gives each of its texts.
  auto visit = [&](const QWidget* widget) {
    add(widget->windowTitle());
    add(widget->toolTip());
    if (auto* label = qobject_cast<const QLabel*>(widget)) add(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) add(button->text());
    if (auto* field = qobject_cast<const QLineEdit*>(widget)) add(field->placeholderText());
    if (auto* box = qobject_cast<const QGroupBox*>(widget)) add(box->title());
    if (auto* picker = qobject_cast<const QComboBox*>(widget))
      for (int i = 0; i < picker->count(); ++i) add(picker->itemText(i));
    if (auto* tabs = qobject_cast<const QTabWidget*>(widget))
      for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
  };
  visit(root);
  // findChildren searches recursively by default and ignores visibility, so widgets on hidden
  // tabs, pages and popups are read too.
  for (const QWidget* widget : root->findChildren<QWidget*>()) visit(widget);
  // Actions are not widgets, so the loop above never reaches them. Menu and toolbar entries are
  // gathered here by their text and tooltip.
  for (const QAction* action : root->findChildren<QAction*>()) {
    add(action->text());
    add(action->toolTip());
  }
}

// The ASSERT fails when nothing was gathered, so a test whose collection silently found nothing
// cannot pass. Each hit reports the place, the whole text and the pattern's source.
void expectLinuxOnly(const std::vector<std::pair<std::string, QString>>& texts) {
  ASSERT_FALSE(texts.empty());
  for (const auto& [where, text] : texts)
    for (const auto& [word, pattern] : macOnly())
      EXPECT_FALSE(std::regex_search(text.toStdString(), pattern)) << where << ": \"" << text.toStdString()
                                                                   << "\" names " << word;
}

// Fixture shared by the Linux text tests: a fixture home built before the test body runs, and the
// list of (place, text) pairs that collect and add fill.
struct LinuxTexts : ::testing::Test {
  FixtureHome home;
  std::vector<std::pair<std::string, QString>> texts;

  // Runs keepTheDashboardIdle before every test body, after the home member is built.
  LinuxTexts() { keepTheDashboardIdle(); }

  // Unlike collect's own add, these overloads keep empty strings. An empty text still matches no
  // pattern, so it never causes a failure.
  void add(const std::string& where, const QString& text) { texts.emplace_back(where, text); }
  void add(const std::string& where, const std::string& text) { add(where, QString::fromStdString(text)); }
  // A Trash that is a file where its folder should be can't be listed.
  void blockTheTrash() { sh("rm -rf '" + home / ".local/share/Trash" + "' && touch '" + home / ".local/share/Trash" + "'"); }
};

}  // namespace

// The words themselves: each is caught where a text would hold it, and a Linux path is not.
TEST(MacOnlyWords, CatchTheWordsAndLeaveLinuxPathsAlone) {
  // Each case pairs a text with whether some pattern must catch it. "Machine learning" must pass
  // because \bMac\b needs a word boundary after the c, and an "h" follows it there. The lower-case
  // spelling passes because matching is case-sensitive.
  const std::pair<std::string, bool> cases[] = {
      {"Find what's filling your Mac, especially", true},  {"Your scans never leave this Mac.", true},
      {"Items you delete in Finder show up here", true},    {"Show in the menu bar", true},
      {"Privacy & Security › App Management", true},        {"Open Privacy Settings", true},
      {"No apps found in Applications.", true},             {"iPhone backups", true},
      {"Mail and Messages attachments, and iOS backups", true},
      {"Find what's filling your computer", false},         {"No app bundles found in /Applications or ~/Applications", false},
      {"the build folders macOS keeps", false},             {"Machine learning", false},
  };
  for (const auto& [text, caught] : cases) {
    bool found = false;
    // Ors the result over every pattern. Once one has matched, the short-circuit stops further
    // regex_search calls for that text.
    for (const auto& [word, pattern] : macOnly()) found = found || std::regex_search(text, pattern);
    EXPECT_EQ(found, caught) << text;
  }
}

// Everything a user reads on a fresh Linux home: the facility names, every screen's texts (built
// through its texts file, and as its widgets show them), the welcome sheet both ways, the tray
// panel, the settings window's tabs, the empty and denied states, and the notes the providers
// hand to the screens.
TEST_F(LinuxTexts, NoTextNamesAMacOnlyWordOrPlace) {
  const auto& names = platform::facilityNames();
  // Pointers to each string member let one loop add every facility name without copying the
  // strings.
  for (const std::string* name : {&names.finder, &names.homeVolume, &names.rootVolume, &names.os, &names.cloneFileSystem,
                                  &names.cloneKind, &names.fullDiskAccess, &names.accessGrant,
                                  &names.folderAccessAdvice, &names.computer, &names.cleanupKinds})
    add("facility names", *name);
  add("reveal", Reveal::entryTitle());
  // Each catalogue entry gives its title, blurb and action label.
  for (const Source* screen : Sources::lists()) {
    add("catalogue", screen->title);
    add("catalogue", screen->blurb);
    add("catalogue", screen->action);
  }

  // The texts files, including what only some states show.
  for (bool granted : {true, false}) {
    add("onboarding", OnboardingTexts::heading(granted));
    add("onboarding", OnboardingTexts::done(granted));
    add("access", accessState(granted));
  }
  for (const QString& text : {OnboardingTexts::title(), OnboardingTexts::blurb(), OnboardingTexts::promise(),
                              OnboardingTexts::recheckNote(), accessMissing(), mendIntro()})
    add("onboarding", text);
  using Kind = AccessProblem::Kind;
  // Every problem kind is built with a Trash path and "root" as the other owner, so each kind's
  // message has a path and a name to include.
  for (Kind kind : {Kind::notFolder, Kind::otherOwner, Kind::unreadable, Kind::unwritable, Kind::unknown}) {
    const AccessProblem problem{kind, home / ".local/share/Trash", "root"};
    add("access", problemText(problem, home.path()));
    add("trash", TrashTexts::deniedMessage(problem, home.path(), "ann"));
  }
  // Counts of 2 bring out the plural wordings. protectedAdvice is built both without a command and
  // with one, so both of its forms are read.
  for (const QString& text :
       {TrashTexts::deleteMessage(2), TrashTexts::emptyMessage(2), TrashTexts::wholeTitle(), TrashTexts::wholeMessage(2),
        TrashTexts::wholeButton(), TrashTexts::emptyStateTitle(), TrashTexts::emptyStateMessage(),
        TrashTexts::protectedHelp(), TrashTexts::protectedHelpTip(), TrashTexts::protectedAdvice(std::nullopt),
        TrashTexts::protectedAdvice("sudo rm -rf --one-file-system -- a")})
    add("trash", text);
  // 700,000,000 duplicated bytes against 600,000,000 unique bytes, once with clones possible and
  // once without, so both explanations are checked.
  for (bool clones : {true, false})
    add("advisor", AdvisorTexts::explain({.duplicatedTotal = 700'000'000, .uniqueTotal = 600'000'000,
                                          .clonesPossible = clones})
                       .body);
  for (const QString& text : {LensTexts::measureHelp(), LensTexts::scanDisk(), LensTexts::cantMove("in use")})
    add("lens", text);
  for (const std::string& text : {TrayTexts::quickClean(), TrayTexts::quickCleanCaption(), TrayTexts::toolTip(true, 1)})
    add("tray", text);
  // Cards are gathered both with and without access, since which cards appear can differ between
  // the two.
  for (bool access : {true, false})
    for (const auto& card : screens::recommendations(access, false)) {
      add("dashboard", card.title);
      add("dashboard", card.explanation);
      add("dashboard", card.button);
    }
  add("settings", SettingsTexts::noTray());
  add("settings", SettingsTexts::privacyAccess());

  // As the widgets show them.
  {
    // Built inside a block, so the settings window, tray panel and welcome sheet are destroyed
    // before the Trash is blocked below.
    SettingsWindow settings;
    collect(&settings, "settings window", texts);
    HeldWork work;
    TrayPanel panel({.startWork = work.start()});
    collect(&panel, "tray panel", texts);
    screens::OnboardingView granted([] {});
    collect(&granted, "welcome sheet", texts);
  }
  {
    // Replacing the Trash folder with a plain file makes it unlistable. Every view built after
    // this point starts in its denied state.
    blockTheTrash();
    screens::OnboardingView denied([] {});
    // Guards the premise: without this check, a sheet that still showed access would hide its
    // denied texts and the test would pass anyway.
    EXPECT_FALSE(denied.granted());
    collect(&denied, "welcome sheet without access", texts);
    TrashModel model;
    TrashView view(model, [] {});
    view.show();
    // The denied content only appears once the Trash model has tried to load, so the texts are
    // collected after that point and not before.
    ASSERT_TRUE(processEventsUntil([&] { return view.content() == TrashView::Content::denied; }));
    collect(&view, "Trash screen without access", texts);
    MainWindow window(MainWindow::Start{});
    window.show();
    runQueuedEvents();  // the window's first turn: what showing it started
    // Asserted before collecting, so the warning's texts are known to be among those the window
    // shows.
    ASSERT_TRUE(window.accessWarning()->isVisibleTo(&window));
    collect(&window, "main window without access", texts);
    // Removes the blocking file, so the main window built below does not start from the denied
    // state.
    sh("rm -f '" + home / ".local/share/Trash" + "'");
  }

  // Every screen of the main window, each cleanup list scanned so its empty state shows the note
  // its provider handed over.
  MainWindow window(MainWindow::Start{});
  window.show();
  for (Pane pane : allPanes()) {
    const std::string raw(rawValue(pane));
    window.setPane(pane);
    // Each cleanup list must finish loading before its empty state and its provider's notes exist.
    // The result of the wait is checked at the EXPECT below, not here.
    if (CleanupList* model = window.models().pane(pane)) processEventsUntil([&] { return model->loaded(); });
    // The Trash pane has no cleanup list of its own, so its own model is waited on instead.
    if (pane == Pane::trash)
      processEventsUntil([&] { return window.models().trash.loaded(); });
    EXPECT_TRUE(waitForUpdates(&window)) << raw;
    collect(&window, "the " + raw + " screen", texts);
    if (CleanupList* model = window.models().pane(pane)) {
      EXPECT_TRUE(model->loaded()) << raw;
      // Notes are also read straight from the model. A note that the widgets cut short or put only
      // in a tooltip is still checked in full.
      if (model->note()) add(raw + " note", *model->note());
      for (const GroupPtr& group : model->groups()) {
        add(raw + " group", group->title);
        add(raw + " group", group->subtitle);
        if (group->note()) add(raw + " group note", *group->note());
      }
    }
  }
  expectLinuxOnly(texts);
}

// The summaries of what Smart Clean clears promise only what can exist here: no Xcode outside a
// Mac.
TEST_F(LinuxTexts, SummariesOfWhatIsClearedNameNoXcode) {
  const std::string usage = CLI::usage();
  // The CLI usage text must hold this exact line, including its two-space indent, its column
  // spacing and its newline.
  EXPECT_NE(usage.find("  clean --safe [--dry-run] [--yes]  Delete caches, logs and package-manager leftovers "
                       "(never the Trash)\n"),
            std::string::npos)
      << usage;
  EXPECT_EQ(SettingsTexts::ruleSmartClean(), "Clear caches, logs and package-manager leftovers");
  EXPECT_EQ(TrayTexts::quickCleanCaption(),
            "Caches, logs and package-manager leftovers. Everything here is rebuilt automatically.");
  const auto& screens = Sources::all();
  auto smartClean = std::find_if(screens.begin(), screens.end(), [](const Source& s) { return s.title == "Smart Clean"; });
  ASSERT_NE(smartClean, screens.end());
  EXPECT_EQ(smartClean->blurb,
            "Caches, logs and package-manager leftovers, and your Trash. Apps rebuild everything here on their own.");

  // As the settings window and the tray panel show them.
  SettingsWindow settings;
  collect(&settings, "settings window", texts);
  HeldWork work;
  TrayPanel panel({.startWork = work.start()});
  collect(&panel, "tray panel", texts);
  // Counts the gathered texts that mention "caches, logs" in any case. Exactly two are expected,
  // so a summary that vanished or appeared twice fails as well as one that names the tool.
  int summaries = 0;
  for (const auto& [where, text] : texts) {
    if (!text.contains("caches, logs", Qt::CaseInsensitive)) continue;
    ++summaries;
    EXPECT_FALSE(text.contains("Xcode")) << where << ": " << text.toStdString();
  }
  EXPECT_EQ(summaries, 2);
}

// Xcode runs only on a Mac: off one, Settings › Automation offers no DerivedData rule, the
// dashboard's automation card names no DerivedData, and Smart Clean has no Xcode category, while
// the rules and the card are otherwise there.
TEST_F(LinuxTexts, XcodesRuleCategoryAndRecommendationOnlyWhereXcodeCan) {
  ASSERT_FALSE(platform::facilityNames().xcode);
  SettingsWindow settings;
  // Finds the settings tab by object name. The ASSERT stops the test before the lookups below can
  // dereference null.
  QWidget* automation = settings.findChild<QWidget*>("automation");
  ASSERT_NE(automation, nullptr);
  EXPECT_EQ(automation->findChild<QCheckBox*>(Prefs::Key::ruleDerivedData), nullptr);
  // The other three rules must still be present, so the missing rule cannot be explained by an
  // empty tab.
  for (const char* rule :
       {Prefs::Key::ruleSmartClean, Prefs::Key::ruleProjectLeftovers, Prefs::Key::ruleMergedWorktrees})
    EXPECT_NE(automation->findChild<QCheckBox*>(rule), nullptr) << rule;
  collect(automation, "automation tab", texts);

  // With access granted and false as the second argument, exactly one card is expected, and it is
  // the automation card.
  const std::vector<Recommendation> cards = recommendations(true, false);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards.front().explanation.toStdString(),
            "Clear caches and stale build folders on a schedule. Never touches your files.");
  add("automation card", cards.front().explanation);

  const auto& screens = Sources::all();
  auto smartClean = std::find_if(screens.begin(), screens.end(), [](const Source& s) { return s.title == "Smart Clean"; });
  ASSERT_NE(smartClean, screens.end());
  // Places a build file where that tool's derived data would sit, so a Smart Clean provider that
  // looked there would return a group for it.
  writeFile(home / "Library/Developer/Xcode/DerivedData/App-abc/out.o", "x");
  for (const auto& group : Services::real()->provider(*smartClean)().groups) add("Smart Clean group", group->title);
  for (const auto& [where, text] : texts)
    for (const char* xcode : {"Xcode", "DerivedData"})
      EXPECT_FALSE(text.contains(xcode)) << where << ": " << text.toStdString();
}
