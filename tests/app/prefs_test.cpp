/*
 * Checks the preferences layer over the shared settings store in a fixture home folder. Registered
 * defaults answer reads without writing the settings file or overriding a value the user stored.
 * anyRuleOn follows each rule key only where the system offers that rule. A date key that is
 * absent or unparseable reads as no date, while a written date reads back to the second.
 */
#include <gtest/gtest.h>

#include <set>

#include "fixtures/Fixtures.h"
#include "platform/Settings.h"
#include "support/QtApp.h"
#include "ui/Prefs.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

struct PrefsTest : ::testing::Test {
  // Gives each test a fresh home folder, which the tests rely on to start with no stored rule keys
  // or dates.
  FixtureHome home;
};

}  // namespace

// Registered values are answers, never writes: the file stays as the user left it, and a value
// the user set (menuBarEnabled off) survives registering again.
TEST_F(PrefsTest, RegisteringGivesSixDefaultsWithoutWritingAndNeverOverridesTheUser) {
  auto& store = platform::Settings::shared();
  store.set(Prefs::Key::menuBarEnabled, false);
  // The file as the user's write left it, compared after two registrations to show registering
  // writes nothing.
  const std::string before = readFile(store.path());
  Prefs::registerDefaults();
  Prefs::registerDefaults();
  EXPECT_EQ(readFile(store.path()), before);

  EXPECT_FALSE(Prefs::boolValue(Prefs::Key::menuBarEnabled));
  EXPECT_TRUE(Prefs::boolValue(Prefs::Key::menuBarShowsFree));
  EXPECT_TRUE(Prefs::boolValue(Prefs::Key::lowSpaceAlert));
  EXPECT_EQ(Prefs::intValue(Prefs::Key::lowSpaceGB), 20);
  EXPECT_EQ(Prefs::intValue(Prefs::Key::ruleIntervalDays), 7);
  EXPECT_EQ(Prefs::intValue(Prefs::Key::ruleProjectLeftoverDays), 60);
  // Leaves out menuBarEnabled, whose stored false is the user's, so only the five registered
  // defaults should answer.
  std::set<std::string> answered;
  for (const Prefs::KeyInfo& key : Prefs::keys())
    if (store.value(key.name) && key.name != Prefs::Key::menuBarEnabled) answered.insert(key.name);
  EXPECT_EQ(answered, (std::set<std::string>{"menuBarShowsFree", "lowSpaceAlert", "lowSpaceGB", "ruleIntervalDays",
                                              "ruleProjectLeftoverDays"}));
  // With the user's value gone, the registered default of true answers again.
  store.remove(Prefs::Key::menuBarEnabled);
  EXPECT_TRUE(Prefs::boolValue(Prefs::Key::menuBarEnabled));
}

// A rule this system doesn't offer (DerivedData where Xcode can't run) is off though switched on.
TEST_F(PrefsTest, AnyRuleOnReadsTheFourRuleKeysAfresh) {
  EXPECT_FALSE(Prefs::anyRuleOn());
  for (const char* key : {Prefs::Key::ruleSmartClean, Prefs::Key::ruleDerivedData, Prefs::Key::ruleProjectLeftovers,
                          Prefs::Key::ruleMergedWorktrees}) {
    Prefs::setBool(key, true);
    // A rule key switched on still reads as off when the system doesn't offer that rule.
    EXPECT_EQ(Prefs::anyRuleOn(), Prefs::ruleOffered(key)) << key;
    Prefs::setBool(key, false);
    EXPECT_FALSE(Prefs::anyRuleOn()) << key;
  }
}

TEST_F(PrefsTest, ADateThatIsNoDateCountsAsTheDistantPast) {
  EXPECT_FALSE(Prefs::date(Prefs::Key::lastRuleRun));
  platform::Settings::shared().set(Prefs::Key::lastRuleRun, "yesterday");
  EXPECT_FALSE(Prefs::date(Prefs::Key::lastRuleRun));
  // Both sides are cut to whole seconds, so the comparison holds whatever finer precision the
  // stored date drops.
  const TimePoint now = std::chrono::time_point_cast<std::chrono::seconds>(Clock::now());
  Prefs::setDate(Prefs::Key::lastRuleRun, now);
  ASSERT_TRUE(Prefs::date(Prefs::Key::lastRuleRun));
  EXPECT_EQ(std::chrono::time_point_cast<std::chrono::seconds>(*Prefs::date(Prefs::Key::lastRuleRun)), now);
}
