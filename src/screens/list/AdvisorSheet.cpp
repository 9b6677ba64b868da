/*
 * Runs a project analysis through life_ and shows its outcome in a fixed-size, window-modal sheet.
 * While the analysis runs, the sheet shows a spinner with a package count; when it ends, it shows
 * an explanation and a table of projects. The constructor builds only the header and the waiting
 * part, and the first showEvent starts the analysis once. Progress counts and the final report
 * come back as posts through the life handle. finish then hides the waiting part and appends the
 * explanation and the table to the same column. The analysis works on groups rebuilt at
 * construction, not on the caller's group objects.
 */
#include "screens/list/AdvisorSheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Format.h"
#include "screens/list/AdvisorTexts.h"
#include "screens/list/ListTexts.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/Spinner.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {

// Builds a new group through makeGroup from each group's fields, keeping the order of the groups.
std::vector<GroupPtr> copies(const std::vector<GroupPtr>& groups) {
  std::vector<GroupPtr> copied;
  for (const auto& group : groups)
    copied.push_back(makeGroup(group->id, group->title, group->subtitle, group->icon, group->badges(), group->items(),
                               group->lastActive, group->note()));
  return copied;
}

// Shared by the progress label and the explanation body: secondary tone, wrapped.
constexpr TextOptions secondaryText{.tone = Colors::Tone::secondary, .wrap = true};

constexpr int sheetHeight = 480, edge = 18;

}  // namespace

AdvisorSheet::AdvisorSheet(const std::vector<GroupPtr>& projects, QWidget* parent, Analyzer analyzer)
    : QDialog(parent), projects_(copies(projects)), analyzer_(std::move(analyzer)) {
  setObjectName("advisorSheet");
  setWindowTitle(ListTexts::advisorTitle());
  setAttribute(Qt::WA_DeleteOnClose);
  // Window-modal means the sheet blocks its parent window rather than the whole application.
  setWindowModality(Qt::WindowModal);
  setFixedSize(Metrics::sheetWidth, sheetHeight);

  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(edge, edge, edge, edge);
  column_->setSpacing(Metrics::spacingRegular);
  auto* header = new QHBoxLayout;
  auto* title = textLabel(ListTexts::advisorTitle(), {.style = TextStyle::title2, .weight = QFont::Bold}, this);
  header->addWidget(title);
  header->addStretch(1);
  auto* done = new QPushButton(ListTexts::done(), this);
  done->setObjectName("done");
  done->setDefault(true);
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  header->addWidget(done);
  column_->addLayout(header);

  // The waiting part holds the column's stretch while the analysis runs. finish hides it rather
  // than removing it.
  analysing_ = new QWidget(this);
  auto* centre = new QVBoxLayout(analysing_);
  centre->setSpacing(Metrics::stackSpacing);
  centre->addStretch(1);
  centre->addWidget(new Spinner(Metrics::spinnerSheet, analysing_), 0, Qt::AlignHCenter);
  // The label starts at a count of 0 until the first progress report arrives.
  progressLabel_ = textLabel(AdvisorTexts::progressText(0), secondaryText, analysing_);
  progressLabel_->setObjectName("progress");
  progressLabel_->setAlignment(Qt::AlignCenter);
  centre->addWidget(progressLabel_, 0, Qt::AlignHCenter);
  centre->addStretch(1);
  column_->addWidget(analysing_, 1);
}

void AdvisorSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // started_ keeps a later showing from starting a second analysis.
  if (!started_) start();
}

// The analysis runs to its end on its own copies (the application's end waits for it) and, when
// the sheet has gone meanwhile, its progress and its result are dropped.
void AdvisorSheet::start() {
  started_ = true;
  // The task captures its own copies of projects_ and analyzer_, and it reaches the sheet only
  // through posts.
  life_.start([this, projects = projects_, analyzer = analyzer_](const LifeToken::Handle& life) {
    // Each count is posted rather than applied inside the task, so the label is touched only
    // through life's posts.
    auto progress = [this, life](long packages) { life.post([this, packages] { setProgress(packages); }); };
    AdvisorReport report = analyzer(projects, progress);
    life.post([this, report = std::move(report)]() mutable { finish(std::move(report)); });
  });
}

void AdvisorSheet::setProgress(long packages) {
  progress_ = packages;
  progressLabel_->setText(AdvisorTexts::progressText(packages));
}

void AdvisorSheet::finish(AdvisorReport report) {
  report_ = std::move(report);
  analysing_->hide();
  // The explanation goes above the table. The table takes stretch 1, which the hidden waiting part
  // held before.
  explanation_ = explanationWidget(*report_);
  column_->addWidget(explanation_);
  table_ = tableWidget(*report_);
  column_->addWidget(table_, 1);
}

QWidget* AdvisorSheet::explanationWidget(const AdvisorReport& report) {
  const auto explanation = AdvisorTexts::explain(report);
  auto* box = new QWidget(this);
  box->setObjectName("explanation");
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(Metrics::spacingSmall);
  // Only a saving gets the green headline. Other kinds show just the body and, when present, the
  // how-to line.
  if (explanation.kind == AdvisorTexts::Explanation::Kind::saving) {
    auto* headline = textLabel(explanation.headline, {.style = TextStyle::title3, .weight = QFont::DemiBold}, box);
    headline->setObjectName("headline");
    QPalette green = headline->palette();
    green.setColor(QPalette::WindowText, Colors::green());
    headline->setPalette(green);
    lines->addWidget(headline);
  }
  auto* body = textLabel(explanation.body, secondaryText, box);
  body->setObjectName("body");
  lines->addWidget(body);
  if (!explanation.howTo.isEmpty()) {
    auto* howTo = textLabel(explanation.howTo, {.style = TextStyle::callout, .tone = Colors::Tone::secondary, .wrap = true},
                            box);
    howTo->setObjectName("howTo");
    // Rich text makes the how-to's markup render rather than show as characters.
    howTo->setTextFormat(Qt::RichText);
    lines->addWidget(howTo);
  }
  return box;
}

QTableWidget* AdvisorSheet::tableWidget(const AdvisorReport& report) {
  // One table row per report row, with three columns: project, manager and size.
  auto* table = new QTableWidget(static_cast<int>(report.rows.size()), 3, this);
  table->setObjectName("projects");
  table->setHorizontalHeaderLabels(ListTexts::advisorColumns());
  table->verticalHeader()->hide();
  // The table is read-only, and a click selects a whole row.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The manager and size columns are as wide as their headers or cells; the project takes the rest.
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  for (int row = 0; row < static_cast<int>(report.rows.size()); ++row) {
    const AdvisorRow& entry = report.rows[row];
    table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(entry.project)));
    table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(entry.manager)));
    auto* size = new QTableWidgetItem(QString::fromStdString(byteFormatter(entry.size)));
    // Sizes are right-aligned so their digits line up down the column.
    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, 2, size);
  }
  return table;
}

}  // namespace orvane::screens
