#include "screens/overview/Recommendations.h"

#include "app/AccessSettings.h"

namespace orvane::screens {

std::vector<Recommendation> recommendations(bool accessGranted, bool ruleOn) {
  std::vector<Recommendation> cards;
  if (!accessGranted)
    cards.push_back({Recommendation::Kind::access, "lock.shield", accessState(false),
                     "Orvane needs to list your Trash folder to measure and empty it.", "How to Fix…"});
  if (!ruleOn)
    cards.push_back({Recommendation::Kind::automation, "clock.arrow.circlepath", "Clean automatically",
                     "Clear caches, DerivedData and stale build folders on a schedule. Never touches your files.",
                     "Set Up…"});
  return cards;
}

}  // namespace orvane::screens
