/*
 * Builds the welcome sheet and keeps it in step with a probe of Trash access. The constructor runs
 * the probe once into problem_ and builds the icon, title, blurb, access box and buttons. It keeps
 * pointers to the labels and buttons it will later rewrite. showState is the one place those
 * texts, their visibility and Done's enablement are set from problem_. A timer started on show and
 * stopped on hide calls recheck, which reruns the probe and showState. Either button calls finish,
 * which records the onboarded preference and then dismisses.
 */
#include "screens/onboarding/OnboardingView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Mounts.h"
#include "platform/Paths.h"
#include "screens/onboarding/OnboardingTexts.h"
#include "ui/AccessSettings.h"
#include "ui/Services.h"
#include "ui/AppIcon.h"
#include "ui/Prefs.h"
#include "ui/Symbols.h"
#include "ui/design/Card.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/PaletteFollow.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {


// A prominent button: white on the accent colour while it can be pressed.
void fill(QPushButton* button) {
  // Only the Active and Inactive groups get the accent. The Disabled group keeps its own colours,
  // so a disabled Done button does not look filled.
  followPalette(button, "fill", [](QWidget* widget) {
    QPalette filled = widget->palette();
    const QColor accent = Colors::accent(inheritedPalette(widget));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      filled.setColor(group, QPalette::Button, accent);
      filled.setColor(group, QPalette::ButtonText, Colors::onFill());
    }
    widget->setPalette(filled);
  });
}

// The welcome sheet's own measures: its width, its icon, the blurb, and the boxed panel on access.
constexpr int sheetWidth = 560, iconSize = 72, blurbWidth = 460, boxWidth = 480, boxPadding = 14;

}  // namespace

QWidget* makeOnboarding(const ScreenContext& context, QWidget* parent) {
  // The services' probe is handed over as is; an empty function is replaced in the constructor.
  return new OnboardingView(context.dismiss, {.probe = context.services->accessProblem}, parent);
}

OnboardingView::OnboardingView(std::function<void()> dismiss, OnboardingOptions options, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)), probe_(std::move(options.probe)), timer_(new QTimer(this)) {
  setObjectName("onboardingView");
  // An empty probe falls back to accessProblem().
  if (!probe_) probe_ = [] { return accessProblem(); };
  // problem_ must hold a result before the widgets are built, because showState reads it at the
  // end of construction.
  problem_ = probe_();
  setFixedWidth(sheetWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Metrics::sheetEdge, Metrics::sheetEdge, Metrics::sheetEdge, Metrics::sheetEdge);
  column->setSpacing(Metrics::spacingLarge);
  auto* icon = new QLabel(this);
  icon->setPixmap(applicationIcon().pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
  icon->setFixedSize(iconSize, iconSize);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* welcome = textLabel(OnboardingTexts::title(), {.style = TextStyle::largeTitle, .weight = QFont::Bold}, this);
  column->addWidget(welcome, 0, Qt::AlignHCenter);
  auto* blurb = textLabel(OnboardingTexts::blurb(),
                          {.style = TextStyle::body, .tone = Colors::Tone::secondary, .wrap = true, .width = blurbWidth}, this);
  blurb->setAlignment(Qt::AlignHCenter);
  column->addWidget(blurb, 0, Qt::AlignHCenter);
  column->addWidget(buildAccessBox(), 0, Qt::AlignHCenter);
  column->addWidget(buildButtons());
  // This has to follow buildAccessBox and buildButtons, since it writes to the labels and buttons
  // they create.
  showState();

  // The timer is only configured here; showEvent starts it.
  timer_->setInterval(options.recheckMilliseconds);
  connect(timer_, &QTimer::timeout, this, [this] { recheck(); });
}

QWidget* OnboardingView::buildAccessBox() {
  auto* box = new Card({.padding = {Metrics::cardPadding, boxPadding, Metrics::cardPadding, boxPadding},
                        .spacing = Metrics::stackSpacing,
                        .style = Card::Style::muted},
                       nullptr, this);
  box->setFixedWidth(boxWidth);
  QVBoxLayout* column = box->column();
  auto* header = new QHBoxLayout;
  header->setSpacing(Metrics::spacingMedium);
  symbol_ = new QLabel(box);
  heading_ = textLabel(QString(), {.style = TextStyle::headline}, box);
  heading_->setObjectName("heading");
  header->addWidget(symbol_);
  header->addWidget(heading_, 1);
  column->addLayout(header);
  // guidance_ is kept so that showState can hide the whole guidance at once when access is
  // granted.
  column->addWidget(guidance_ = buildGuidance(box));
  return box;
}

// What is wrong with which folder, the command that mends it and a way to the folder. The texts
// change with every check, so they are set in showState.
QWidget* OnboardingView::buildGuidance(QWidget* parent) {
  // This is the box width less its left and right card padding, so the fixed-width texts fit
  // inside the box.
  constexpr int inner = boxWidth - 2 * Metrics::cardPadding;
  auto* guidance = new QWidget(parent);
  guidance->setObjectName("guidance");
  auto* column = new QVBoxLayout(guidance);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(Metrics::spacingMedium);
  problemText_ = textLabel(QString(), {.style = TextStyle::callout, .tone = Colors::Tone::secondary, .wrap = true}, guidance);
  problemText_->setObjectName("problem");
  problemText_->setFixedWidth(inner);
  column->addWidget(problemText_);
  commandIntro_ = textLabel(mendIntro(), {.style = TextStyle::callout}, guidance);
  column->addWidget(commandIntro_);
  command_ = new QLabel(guidance);
  command_->setObjectName("command");
  command_->setTextFormat(Qt::PlainText);  // measured, shown and copied exactly as it was built
  command_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The command can be selected with the mouse so it can be copied into a terminal.
  command_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  command_->setWordWrap(true);
  command_->setFixedWidth(inner);
  command_->setContentsMargins(Metrics::spacingMedium, Metrics::spacingSmall, Metrics::spacingMedium,
                               Metrics::spacingSmall);
  command_->setAutoFillBackground(true);
  // Set apart like a field to copy from.
  followPalette(command_, "shade", [](QWidget* widget) {
    QPalette shade = widget->palette();
    // With autoFillBackground on, the Window colour is what gets painted. Taking the inherited
    // Base colour gives the label a text-field background.
    shade.setColor(QPalette::Window, inheritedPalette(widget).color(QPalette::Base));
    widget->setPalette(shade);
  });
  column->addWidget(command_);
  column->addWidget(textLabel(OnboardingTexts::recheckNote(),
                              {.style = TextStyle::caption, .tone = Colors::Tone::secondary, .wrap = true, .width = inner},
                              guidance));
  openFolder_ = new QPushButton(guidance);
  openFolder_->setObjectName("openFolder");
  // Turning auto-default off stops this button from taking Enter; Enter stays with Done.
  openFolder_->setAutoDefault(false);
  fill(openFolder_);
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    // A recheck may clear problem_ while the sheet is open, so the click does nothing once access
    // is granted.
    if (problem_) openProblemFolder(*problem_);
  });
  column->addWidget(openFolder_, 0, Qt::AlignLeft);
  return guidance;
}

QWidget* OnboardingView::buildButtons() {
  auto* area = new QWidget(this);
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(Metrics::spacingLarge);
  auto* promise = new QHBoxLayout;
  promise->setSpacing(Metrics::spacingSmall);
  auto* hand = new QLabel(area);
  setSymbol(hand, "hand.raised.fill", Metrics::symbolInline, Colors::secondary);
  promise->addStretch(1);
  promise->addWidget(hand);
  promise->addWidget(textLabel(OnboardingTexts::promise(), {.style = TextStyle::callout, .tone = Colors::Tone::secondary}, area));
  promise->addStretch(1);
  column->addLayout(promise);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  skip_ = new QPushButton(OnboardingTexts::skip(), area);
  skip_->setObjectName("skip");
  skip_->setAutoDefault(false);
  done_ = new QPushButton(area);
  done_->setObjectName("done");
  // Done is the default button, so Enter presses it, but only once it is enabled.
  done_->setDefault(true);
  fill(done_);
  // Both buttons end the same way. Skip is only visible while access is missing.
  connect(skip_, &QPushButton::clicked, this, [this] { finish(); });
  connect(done_, &QPushButton::clicked, this, [this] { finish(); });
  buttons->addWidget(skip_);
  buttons->addWidget(done_);
  column->addLayout(buttons);
  return area;
}

void OnboardingView::showState() {
  const bool granted = !problem_;
  const std::string symbol = granted ? "checkmark.circle.fill" : "lock.shield";
  // A green check when granted, an orange shield while a problem remains.
  setSymbol(symbol_, symbol, Metrics::symbolHeading, granted ? Colors::green() : Colors::orange());
  heading_->setText(OnboardingTexts::heading(granted));
  if (problem_) {
    const std::string home = platform::homeDir();
    problemText_->setText(problemText(*problem_, home));
    // The minimum height comes from heightForWidth at the fixed width, so wrapped text is not
    // clipped when the sheet resizes to fit.
    problemText_->setMinimumHeight(problemText_->heightForWidth(problemText_->width()));
    const QString command = mendCommand(*problem_, home, platform::userName());
    command_->setText(command);
    command_->setMinimumHeight(command_->heightForWidth(command_->width()));
    // An empty command hides both the command and its introduction line.
    commandIntro_->setVisible(!command.isEmpty());
    command_->setVisible(!command.isEmpty());
    openFolder_->setText(openFolderTitle(*problem_, home));
  }
  // When granted, the guidance is hidden whole and its texts keep whatever they were last set to.
  guidance_->setVisible(!granted);
  skip_->setVisible(!granted);
  done_->setText(OnboardingTexts::done(granted));
  // Done stays disabled until access is granted, so before that only Skip leaves the sheet.
  done_->setEnabled(granted);
  // A sheet fits its content, so it grows and shrinks with the guidance.
  if (QWidget* sheet = window(); sheet != this) sheet->adjustSize();
}

// The state is written on every tick, also when it did not change: access can come and go.
void OnboardingView::recheck() {
  problem_ = probe_();
  showState();
}

void OnboardingView::finish() {
  // The preference is written before dismiss_ runs. If dismiss_ is empty, only the preference is
  // recorded.
  Prefs::setBool(Prefs::Key::onboarded, true);
  if (dismiss_) dismiss_();
}

void OnboardingView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The recheck only runs while the sheet is visible.
  timer_->start();
}

void OnboardingView::hideEvent(QHideEvent* event) {
  // Stopping the timer before the base handler means no recheck fires on a hidden sheet.
  timer_->stop();
  QWidget::hideEvent(event);
}

}  // namespace orvane::screens
