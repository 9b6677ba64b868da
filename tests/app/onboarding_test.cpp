#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "fixtures/Fixtures.h"
#include "screens/onboarding/OnboardingView.h"
#include "support/QtApp.h"
#include "ui/Prefs.h"
#include "ui/Reveal.h"
#include "ui/Services.h"

using namespace orvane;
using namespace orvane::screens;
using namespace orvane::testing;

namespace {

struct OnboardingTest : ::testing::Test {
  FixtureHome home;
  std::string trash = home / ".local/share/Trash";
  int dismissed = 0;

  // A Trash that is a file where the folder should be can't be listed, nor made.
  void blockTheTrash() { sh("rm -rf '" + trash + "' && mkdir -p '" + home / ".local/share" + "' && touch '" + trash + "'"); }

  std::unique_ptr<OnboardingView> sheet() {
    auto view = std::make_unique<OnboardingView>([this] { ++dismissed; },
                                                 OnboardingOptions{.recheckMilliseconds = 20});
    view->show();
    return view;
  }

  static void expectGranted(const OnboardingView& view, bool granted) {
    EXPECT_EQ(view.granted(), granted);
    EXPECT_EQ(view.heading()->text(), granted ? "Access to your Trash folder is on" : "Orvane can't read your Trash folder");
    EXPECT_EQ(view.guidance()->isVisible(), !granted);
    EXPECT_EQ(view.skipButton()->isVisible(), !granted);
    EXPECT_EQ(view.doneButton()->text(), granted ? "Get Started" : "Done");
    EXPECT_EQ(view.doneButton()->isEnabled(), granted);
  }
};

}  // namespace

// The sheet follows the probe by itself, both ways, without anything done in it. While it can't
// read the Trash it names the folder, what is wrong with it and the command that mends it, and its
// button opens the folder that holds it; nothing in it asks for a step that exists only elsewhere.
TEST_F(OnboardingTest, SwitchesToGrantedWhenTheTrashFolderAppears) {
  blockTheTrash();
  std::vector<std::string> revealed;
  Reveal::setHandler([&](const std::string& path) { revealed.push_back(path); });
  auto view = sheet();
  expectGranted(*view, false);
  EXPECT_TRUE(view->skipButton()->isEnabled());
  EXPECT_EQ(view->problemLabel()->text(),
            "~/.local/share/Trash is not a folder. Once it's moved aside, Orvane makes the folder anew. The command "
            "moves it to ~/.local/share/Trash.old, a name nothing uses yet, and replaces nothing.");
  EXPECT_EQ(view->commandLabel()->text(), "mv -n -T ~/.local/share/Trash ~/.local/share/Trash.old");
  EXPECT_EQ(view->openFolderButton()->text(), "Open ~/.local/share");
  view->openFolderButton()->click();
  EXPECT_EQ(revealed, std::vector<std::string>{trash});
  Reveal::setHandler({});

  sh("rm -f '" + trash + "' && mkdir -p '" + trash + "/files' '" + trash + "/info'");
  ASSERT_TRUE(processEventsUntil([&] { return view->granted(); }));
  expectGranted(*view, true);

  blockTheTrash();
  ASSERT_TRUE(processEventsUntil([&] { return !view->granted(); }));
  expectGranted(*view, false);
  EXPECT_EQ(dismissed, 0);
  EXPECT_FALSE(Prefs::boolValue(Prefs::Key::onboarded));
}

TEST_F(OnboardingTest, AnEmptyReadableTrashCountsAsGrantedAndTheCheckRunsEvery1Point5Seconds) {
  OnboardingView view([] {});
  EXPECT_TRUE(view.granted());
  EXPECT_EQ(view.recheckTimer()->interval(), 1500);
  EXPECT_FALSE(view.recheckTimer()->isActive());  // only while shown
  view.show();
  EXPECT_TRUE(view.recheckTimer()->isActive());
  view.hide();
  EXPECT_FALSE(view.recheckTimer()->isActive());
}

TEST_F(OnboardingTest, EitherButtonRecordsTheVisitAndDismisses) {
  blockTheTrash();
  auto view = sheet();
  view->doneButton()->click();  // disabled without access
  EXPECT_EQ(dismissed, 0);
  view->skipButton()->click();
  EXPECT_EQ(dismissed, 1);
  EXPECT_TRUE(Prefs::boolValue(Prefs::Key::onboarded));

  Prefs::setBool(Prefs::Key::onboarded, false);
  sh("rm -f '" + trash + "'");
  auto granted = sheet();
  granted->doneButton()->click();
  EXPECT_EQ(dismissed, 2);
  EXPECT_TRUE(Prefs::boolValue(Prefs::Key::onboarded));
}

// The sheet a window builds with the demonstration services: granted from the start and on every
// re-check, whatever the real Trash folder is like.
TEST(OnboardingDemo, OpensGrantedAndStaysSo) {
  FixtureHome home;
  sh("mkdir -p '" + home / ".local/share" + "' && touch '" + home / ".local/share/Trash" + "'");
  ScreenContext context{.services = Services::samples(), .dismiss = [] {}};
  std::unique_ptr<QWidget> made(makeOnboarding(context, nullptr));
  auto* view = dynamic_cast<OnboardingView*>(made.get());
  ASSERT_NE(view, nullptr);
  view->show();
  EXPECT_TRUE(view->granted());
  EXPECT_FALSE(view->guidance()->isVisible());
  EXPECT_FALSE(view->skipButton()->isVisible());
  EXPECT_TRUE(view->doneButton()->isEnabled());
  // Several re-checks later it still is: the test drives the timer rather than waiting on it.
  ASSERT_TRUE(view->recheckTimer()->isActive());
  for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(QMetaObject::invokeMethod(view->recheckTimer(), "timeout"));
  EXPECT_TRUE(view->granted());
}
