/*
 * Builds the recommendation cards from two flags, the access card before the automation card, so
 * an empty vector means there is nothing left to recommend.
 */
#include "screens/overview/Recommendations.h"

#include "platform/Names.h"
#include "ui/AccessSettings.h"

namespace orvane::screens {

std::vector<Recommendation> recommendations(bool accessGranted, bool ruleOn) {
  std::vector<Recommendation> cards;
  if (!accessGranted)
    cards.push_back({Recommendation::Kind::access, "lock.shield", accessState(false),
                     "Orvane needs to list your Trash folder to measure and empty it.", "How to Fix…"});
  if (!ruleOn) {
    // DerivedData is Xcode's, named only where Xcode can be.
    const QString what = platform::facilityNames().xcode ? "caches, DerivedData and stale build folders"
                                                         : "caches and stale build folders";
    // Only the explanation depends on the platform's names; the title and the button stay the
    // same.
    cards.push_back({Recommendation::Kind::automation, "clock.arrow.circlepath", "Clean automatically",
                     "Clear " + what + " on a schedule. Never touches your files.", "Set Up…"});
  }
  return cards;
}

}  // namespace orvane::screens
