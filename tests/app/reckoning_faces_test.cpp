// Every face that removes something asks first in words that say what will happen, says what it
// did with the figure the disk lost (or what moved), records it once, and afterwards every face
// that reads the history reckons it the same way: the command line's `clean` and a screen's
// `clean`, a cleanup screen's footer (deleting, moving to the Trash, compacting with git, Smart
// Clean's Trash group), a row's menu (its own removal and a further action), Darur Adur, the Trash screen, Quick Clean, a rule, and a
// Put Back. The History screen's summary, `orvane history` and its JSON then agree with what each
// did, and the face's own list no longer counts what went.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "CliCapture.h"
#include "app/AutoClean.h"
#include "app/support/QtApp.h"
#include "cli/CLI.h"
#include "core/CleanupList.h"
#include "core/History.h"
#include "core/LensModel.h"
#include "core/Safety.h"
#include "fixtures/TrashHome.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "providers/general/SmartClean.h"
#include "screens/trash/TrashTexts.h"
#include "ui/TrashModel.h"
#include "screens/history/HistoryView.h"
#include "screens/list/ListScreen.h"
#include "screens/list/ListTexts.h"
#include "ui/design/ActionFooter.h"

namespace orvane {
namespace {

using orvane::testing::allocateFile;
using orvane::testing::duBytes;
using orvane::testing::processEventsUntil;
using orvane::testing::TrashHome;
using Json = nlohmann::json;

constexpr long long MiB = 1'048'576;
const QString rebuildable =
    "This can't be undone, but everything listed here can be rebuilt, reinstalled or re-downloaded.";

// What a face did, as it told it, and what the removal should come to in the history.
struct Outcome {
  std::string message;
  ByteCount freed = 0;  // left the disk
  ByteCount moved = 0;  // went to the Trash and is there
  bool putBack = false;
  ByteCount listedAfter = 0;  // what the face's own list still counts, where it has one
};

// A cleanup screen as the window shows it, on a pane that lists whichever of `items` still exist.
struct Screen {
  CleanupList pane;
  screens::ListScreen widget;

  Screen(std::vector<OrvItem> items, std::string label, Pane screen)
      : Screen([items] { return listed(items); }, std::move(label), screen) {}

  Screen(Provider provider, std::string label, Pane screen)
      : pane(std::move(provider), std::nullopt),
        widget(screens::ListScreen::Fields{.pane = &pane, .title = "Screen", .actionLabel = std::move(label),
                                           .screen = screen}) {
    widget.resize(900, 700);
    widget.show();
    pane.load();
    EXPECT_TRUE(processEventsUntil([&] { return pane.loaded() && !pane.loading(); }));
  }

  static ProviderResult listed(const std::vector<OrvItem>& items) {
    std::vector<OrvItem> there;
    for (const auto& item : items)
      if (platform::lexists(*item.revealPath)) there.push_back(item);
    return {{makeGroup("g", "G", "", "", std::vector<Badge>{}, there, std::nullopt, std::nullopt)}, std::nullopt};
  }

  // Confirms the question the screen asked, which says what will happen, and waits for the
  // removal and the scan after it.
  std::string confirmAndWait(const QString& question) {
    EXPECT_TRUE(processEventsUntil([&] { return widget.confirmation() && widget.confirmation()->isVisible(); }));
    EXPECT_EQ(widget.confirmation()->informativeText(), question);
    widget.confirmation()->findChild<QPushButton*>("destructive")->click();
    EXPECT_TRUE(processEventsUntil([&] { return pane.message() && !pane.busy() && pane.loaded() && !pane.loading(); }));
    return pane.message().value_or("");
  }
};

OrvItem listedItem(const std::string& path, OrvAction action, ByteCount freeable) {
  return {.id = path, .name = platform::lastComponent(path), .detail = path, .freeable = freeable, .selected = true,
          .action = std::move(action), .revealPath = path};
}

// A folder of 3 MiB at `relative` below the home folder; its size as du counts it.
std::string makeItem(const TrashHome& home, const std::string& relative) {
  const std::string path = home.home / relative;
  allocateFile(path + "/data", 3 * MiB);
  return path;
}

Outcome commandLineClean(TrashHome& home) {
  const std::string path = makeItem(home, "Library/Caches/app-cache");
  const ByteCount bytes = duBytes(path);
  const auto run = orvane::testing::capture([] { return CLI::run({"clean", "--safe", "--yes"}); });
  return {run.out, bytes};
}

Outcome commandLineScreen(TrashHome& home) {
  const std::string project = home.home / "code/site";
  orvane::testing::writeFile(project + "/package.json", "{}");
  allocateFile(project + "/node_modules/dep/index.js", 3 * MiB);
  orvane::testing::writeFile(project + "/.git/HEAD", "ref: refs/heads/main\n");
  orvane::testing::setTreeAge(project, 90 * 86'400.0);
  OrvSettings::setRoots({home.home / "code"});
  const ByteCount bytes = duBytes(project + "/node_modules");
  const auto run = orvane::testing::capture([] { return CLI::run({"projects", "clean", "--selected", "--yes"}); });
  return {run.out, bytes};
}

Outcome footerDelete(TrashHome& home) {
  const std::string path = makeItem(home, "work/build");
  const ByteCount bytes = duBytes(path);
  Screen screen({listedItem(path, OrvAction::removePaths({path}), bytes)}, "Delete Leftovers", Pane::projects);
  screen.widget.footer()->button()->click();
  const std::string message = screen.confirmAndWait(rebuildable);
  return {message, bytes, 0, false, screen.pane.total()};
}

Outcome footerTrash(TrashHome& home) {
  const std::string path = makeItem(home, "Downloads/disk-image");
  const ByteCount bytes = duBytes(path);
  Screen screen({listedItem(path, OrvAction::trash({path}), bytes)}, "Move to Trash", Pane::large);
  screen.widget.footer()->button()->click();
  const std::string message = screen.confirmAndWait("It's moved to the Trash, where you can put it back.");
  return {message, 0, bytes, false, screen.pane.total()};
}

// git gc packs in place: what it frees is what .git lost, whatever the list estimated.
Outcome footerCompact(TrashHome& home) {
  const std::string repo = home.home / "code/repo";
  orvane::testing::writeGitConfig(home.home);
  orvane::testing::makeDirs(repo);
  orvane::testing::sh("cd '" + repo + "' && git init -q && for f in a b c d e f g h; do echo $f > $f; done && "
                      "git add . && git commit -qm files");
  OrvAction gc = OrvAction::run({{"/usr/bin/git", "-C", repo, "gc", "--prune=now", "--quiet"}});
  gc.shrinks = {repo + "/.git"};
  const ByteCount estimate = 210'153'472;
  Screen screen({listedItem(repo, gc, estimate)}, "Compact Selected", Pane::git);
  const ByteCount before = duBytes(repo + "/.git");
  screen.widget.footer()->button()->click();
  const std::string message =
      screen.confirmAndWait("Git packs the loose objects and deletes unreachable ones for good; this can't be undone.");
  EXPECT_EQ(message.find(byteFormatter(estimate)), std::string::npos) << message;
  // The repository is listed still, with the estimate it is listed with.
  return {message, before - duBytes(repo + "/.git"), 0, false, screen.pane.total() - estimate};
}

// A row's further action that prunes in place (Git LFS's cache): counted by what its folder lost,
// recorded, and asked about as the delete it is, not as the screen's compacting.
Outcome rowExtra(TrashHome& home) {
  const std::string objects = makeItem(home, "code/media/.git/lfs/objects");
  const std::string lfs = home.home / "code/media/.git/lfs";
  const ByteCount before = duBytes(lfs);
  OrvItem item = listedItem(home.home / "code/media", OrvAction::run({{"/bin/true"}}), 999'999);
  OrvAction prune = OrvAction::run({{"/bin/rm", "-rf", objects}});
  prune.shrinks = {lfs};
  item.extra = {{"Prune Git LFS cache", prune}};
  Screen screen({item}, "Compact Selected", Pane::git);
  QMenu* menu = screen.widget.contextMenu(screen.pane.groups()[0]->items()[0]);
  for (QAction* action : menu->actions())
    if (action->text() == "Prune Git LFS cache") action->trigger();
  delete menu;
  const std::string message = screen.confirmAndWait(rebuildable);
  return {message, before - duBytes(lfs), 0, false, screen.pane.total() - 999'999};
}

// The Trash group Smart Clean pre-selects holds the user's own trashed files: they go for good.
Outcome smartCleanTrash(TrashHome& home) {
  const std::string path = makeItem(home, ".local/share/Trash/files/old-folder");
  orvane::testing::writeFile(home.info() + "/old-folder.trashinfo",
                             "[Trash Info]\nPath=" + (home.home / "old-folder") +
                                 "\nDeletionDate=" + orvane::testing::localDate(Clock::now()) + "\n");
  const ByteCount bytes = duBytes(path);
  Screen screen([] { return SmartClean::load(); }, "Clean", Pane::clean);
  EXPECT_EQ(screen.pane.selectedItems().size(), 1u);
  screen.widget.footer()->button()->click();
  const std::string message = screen.confirmAndWait("The selected Trash item is deleted permanently.");
  return {message, bytes, 0, false, screen.pane.total()};
}

Outcome rowMenu(TrashHome& home) {
  const std::string path = makeItem(home, "work/feature-worktree");
  const ByteCount bytes = duBytes(path);
  OrvItem worktree = listedItem(path, OrvAction::removePaths({path}), bytes);
  worktree.warning = "feature-worktree: commits not on any remote";
  Screen screen({worktree}, "Remove Worktrees", Pane::worktrees);
  QMenu* menu = screen.widget.contextMenu(screen.pane.groups()[0]->items()[0]);
  for (QAction* action : menu->actions())
    if (action->text() == screens::ListTexts::removeItem()) action->trigger();
  delete menu;
  const std::string message = screen.confirmAndWait(
      "Heads up:\n• feature-worktree: commits not on any remote\n\nEach worktree's folder, with what was never "
      "committed in it, is deleted, and git's record of it; its branch and commits stay in the repository.");
  return {message, bytes, 0, false, screen.pane.total()};
}

Outcome darurAdur(TrashHome& home) {
  const std::string path = makeItem(home, "work/old/folder");
  const ByteCount bytes = duBytes(path);
  LensModel model;
  model.scan(home.home / "work/old");
  EXPECT_TRUE(processEventsUntil([&] { return !model.scanning() && model.root(); }));
  model.setSelection({model.root()->children.begin(), model.root()->children.end()});
  model.trashSelected();
  EXPECT_TRUE(processEventsUntil([&] { return model.message().has_value(); }));
  ByteCount listed = 0;
  for (const auto& child : model.root()->children) listed += child->freeable;
  return {model.message().value_or(""), 0, bytes, false, listed};
}

Outcome trashScreen(TrashHome& home) {
  const std::string path = makeItem(home, ".local/share/Trash/files/old-folder");
  orvane::testing::writeFile(home.info() + "/old-folder.trashinfo",
                             "[Trash Info]\nPath=" + (home.home / "old-folder") +
                                 "\nDeletionDate=" + orvane::testing::localDate(Clock::now()) + "\n");
  const ByteCount bytes = duBytes(path);
  TrashModel model;
  model.load();
  EXPECT_TRUE(processEventsUntil([&] { return model.loaded() && !model.loading() && !model.sizing(); }));
  bool done = false;
  model.deleteItems(model.items(), [&] { done = true; });
  EXPECT_TRUE(processEventsUntil([&] { return done && !model.busy(); }));
  return {screens::TrashTexts::message(model).value_or(""), bytes};
}

Outcome autoClean(TrashHome& home, const std::string& category) {
  const std::string path = makeItem(home, "work/cache");
  const ByteCount bytes = duBytes(path);
  const Road::Result tally = AutoClean::perform({listedItem(path, OrvAction::removePaths({path}), bytes)}, category);
  const std::string message = category == AutoClean::quickCleanCategory ? AutoClean::quickCleanMessage(tally)
                                                                         : AutoClean::report(tally).message;
  return {message, bytes};
}

Outcome quickClean(TrashHome& home) { return autoClean(home, AutoClean::quickCleanCategory); }
Outcome rule(TrashHome& home) { return autoClean(home, AutoClean::rules().front().category); }

// Moved to the Trash from a screen, then put back from the Trash screen: on disk again, and
// counted nowhere.
Outcome putBack(TrashHome& home) {
  const Outcome moved = footerTrash(home);
  TrashModel model;
  model.load();
  EXPECT_TRUE(processEventsUntil([&] { return model.loaded() && !model.loading() && !model.sizing(); }));
  EXPECT_EQ(model.items().size(), 1u);
  model.putBack(model.items());
  EXPECT_TRUE(processEventsUntil([&] { return !model.busy(); }));
  EXPECT_TRUE(platform::lexists(home.home / "Downloads/disk-image/data"));
  return {moved.message, 0, 0, true};
}

struct Face {
  const char* name;
  Outcome (*run)(TrashHome& home);
};

const Face faces[] = {
    {"the command line's clean", commandLineClean},
    {"the command line's screen clean", commandLineScreen},
    {"a cleanup screen's footer, deleting", footerDelete},
    {"a cleanup screen's footer, moving to the Trash", footerTrash},
    {"a cleanup screen's footer, compacting with git", footerCompact},
    {"Smart Clean's Trash group", smartCleanTrash},
    {"a row's own menu", rowMenu},
    {"a row's further action", rowExtra},
    {"Darur Adur", darurAdur},
    {"the Trash screen", trashScreen},
    {"Quick Clean", quickClean},
    {"a rule", rule},
    {"a Put Back", putBack},
};

std::string historyScreenSummary() {
  screens::HistoryView view;
  EXPECT_TRUE(processEventsUntil([&] { return !view.loading(); }));
  return view.summary()->text().toStdString();
}

TEST(ReckoningFaces, EveryFaceToldWhatLeftAndEveryHistoryFaceAddsItUpAlike) {
  for (const Face& face : faces) {
    SCOPED_TRACE(face.name);
    TrashHome home;
    const Outcome outcome = face.run(home);
    const ByteCount bytes = outcome.freed + outcome.moved;
    if (!outcome.putBack) {
      EXPECT_NE(outcome.message.find(byteFormatter(bytes)), std::string::npos) << outcome.message;
    }
    EXPECT_EQ(outcome.listedAfter, 0) << "the face's own list still counts what went";

    // One record, with what the disk lost (or what moved), marked when it came back.
    const auto records = History::all();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].putBack, outcome.putBack);
    if (!outcome.putBack) {
      EXPECT_EQ(records[0].bytes, bytes);
    }

    // The History screen, the command's text and its JSON read the same figures.
    const long items = outcome.putBack ? 0 : 1;
    std::string screen = "Freed " + byteFormatter(outcome.freed) + " in total · " + std::to_string(items) +
                         (items == 1 ? " item" : " items");
    std::string command = "Showing 1 of 1 entry · " + byteFormatter(outcome.freed) + " freed in total";
    if (outcome.moved > 0) {
      screen += " · " + byteFormatter(outcome.moved) + " moved to the Trash";
      command += " · " + byteFormatter(outcome.moved) + " moved to the Trash";
    }
    EXPECT_EQ(historyScreenSummary(), screen);
    const auto text = orvane::testing::capture([] { return CLI::run({"history"}); });
    EXPECT_NE(text.out.find(command + ".\n"), std::string::npos) << text.out;
    if (outcome.putBack) {
      EXPECT_NE(text.out.find(" put back  "), std::string::npos) << text.out;
    }
    const auto json = orvane::testing::capture([] { return CLI::run({"history", "--json"}); });
    const Json object = Json::parse(json.out, nullptr, false);
    EXPECT_EQ(object.value("totalBytes", -1LL), outcome.freed) << json.out;
    EXPECT_EQ(object.value("movedToTrashBytes", -1LL), outcome.moved) << json.out;
    EXPECT_EQ(object["entries"][0].value("putBack", false), outcome.putBack) << json.out;
  }
}

}  // namespace
}  // namespace orvane
