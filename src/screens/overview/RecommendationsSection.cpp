/*
 * The recommendations section: a heading over a column of card lines, each with a tile, a title,
 * an explanation and a button that reports its card's kind through act_. setCards replaces every
 * line when the list of kinds changes, and shows the section only while it has cards. Object names
 * built from kindName let button() and tests find each card.
 */
#include "screens/overview/RecommendationsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/overview/OverviewRowView.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/IconTile.h"
#include "ui/design/Metrics.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {

// Any kind other than access is named automation; the names form the "card-" and "button-" object
// names that button() looks up.
QString kindName(Recommendation::Kind kind) { return kind == Recommendation::Kind::access ? "access" : "automation"; }

// A card's line, with the divider above it that separates it from the card before.
class CardLine : public QWidget {
 public:
  CardLine(bool divided, QWidget* parent) : QWidget(parent), divided_(divided) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!divided_) return;
    QPainter painter(this);
    // Uses the row list's inset, so these dividers line up with those between the dashboard rows.
    const int inset = OverviewRowView::dividerInset;
    painter.fillRect(QRect(inset, 0, width() - inset, 1), Colors::separator(palette()));
  }

 private:
  bool divided_;
};

}  // namespace

RecommendationsSection::RecommendationsSection(Act act, QWidget* parent)
    : QWidget(parent), act_(std::move(act)), cards_(new QVBoxLayout) {
  setObjectName("recommendations");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, Metrics::spacingTight, 0, 0);
  column->setSpacing(Metrics::pageSpacing);
  auto* heading = new QLabel("Recommendations", this);
  heading->setFont(orvane::font(TextStyle::title3, QFont::DemiBold));
  column->addWidget(heading);
  cards_->setSpacing(0);
  column->addLayout(cards_);
  // Stays hidden until setCards receives at least one card.
  setVisible(false);
}

QWidget* RecommendationsSection::card(const Recommendation& recommendation, bool divided) {
  // The caller passes false for the first card, so only the later cards draw a divider.
  auto* line = new CardLine(divided, this);
  line->setObjectName("card-" + kindName(recommendation.kind));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(Metrics::cardRowEdge, Metrics::cardRowPadding, Metrics::cardRowEdge, Metrics::cardRowPadding);
  row->setSpacing(Metrics::spacingRegular);
  row->addWidget(new IconTile(recommendation.symbol, Metrics::rowTile, line));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Metrics::spacingHairline);
  texts->addWidget(textLabel(recommendation.title, {.style = TextStyle::headline}, line));
  texts->addWidget(textLabel(recommendation.explanation,
                             {.style = TextStyle::caption, .tone = Colors::Tone::secondary, .wrap = true}, line));
  row->addLayout(texts, 1);
  auto* button = new QPushButton(recommendation.button, line);
  button->setObjectName("button-" + kindName(recommendation.kind));
  // The kind is captured by value, so the button still reports its card's kind after the
  // Recommendation it came from is gone.
  connect(button, &QPushButton::clicked, this, [this, kind = recommendation.kind] { act_(kind); });
  row->addWidget(button);
  return line;
}

void RecommendationsSection::setCards(const std::vector<Recommendation>& cards) {
  std::vector<Recommendation::Kind> kinds;
  for (const Recommendation& recommendation : cards) kinds.push_back(recommendation.kind);
  // Example: kinds [access, automation] followed by [automation] differ, so the lines are rebuilt;
  // the same kinds again return early and keep the existing buttons. An empty list never returns
  // here, so it always clears the lines and hides the section.
  if (kinds == kinds_ && !kinds.empty()) return;
  kinds_ = std::move(kinds);
  // takeAt(0) returns null once the layout is empty; each widget is deleted along with its layout
  // item.
  while (QLayoutItem* item = cards_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (std::size_t i = 0; i < cards.size(); ++i) cards_->addWidget(card(cards[i], i > 0));
  setVisible(!cards.empty());
}

QPushButton* RecommendationsSection::button(Recommendation::Kind kind) const {
  // findChild searches every descendant and returns null when no card of that kind is shown.
  return findChild<QPushButton*>("button-" + kindName(kind));
}

}  // namespace orvane::screens
