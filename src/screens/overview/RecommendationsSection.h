#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "screens/overview/Recommendations.h"

class QPushButton;
class QVBoxLayout;

namespace orvane::screens {

// "Recommendations" over its cards; hidden while there are none.
class RecommendationsSection : public QWidget {
 public:
  using Act = std::function<void(Recommendation::Kind)>;
  RecommendationsSection(Act act, QWidget* parent = nullptr);

  void setCards(const std::vector<Recommendation>& cards);
  const std::vector<Recommendation::Kind>& kinds() const { return kinds_; }
  QPushButton* button(Recommendation::Kind kind) const;  // null when the card is not shown

 private:
  QWidget* card(const Recommendation& recommendation, bool divided);

  Act act_;
  QVBoxLayout* cards_;
  std::vector<Recommendation::Kind> kinds_;
};

}  // namespace orvane::screens
