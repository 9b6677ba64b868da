#pragma once

#include <string>
#include <vector>

#include <QString>

namespace orvane::screens {

// A card of the dashboard's recommendations section.
struct Recommendation {
  enum class Kind { access, automation };
  Kind kind = Kind::access;
  std::string symbol;
  QString title;
  QString explanation;
  QString button;
};

// The access card while Orvane can't read the user's files, then the automatic-cleanup card
// while no rule is on; nothing (no section) when both are done.
std::vector<Recommendation> recommendations(bool accessGranted, bool ruleOn);

}  // namespace orvane::screens
