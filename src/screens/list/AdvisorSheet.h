#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>

#include "core/LifeToken.h"
#include "core/Model.h"
#include "providers/developer/DependencyAdvisor.h"

class QLabel;
class QTableWidget;
class QVBoxLayout;

namespace orvane::screens {

// The package advisor: how much the npm, Yarn and Bun projects among the projects screen's groups
// spend on node_modules and what one shared store would take instead. It only reads. The analysis
// runs on a worker from the moment the sheet is shown; closing the sheet first drops its result,
// since every answer reaches the sheet only while the sheet still exists.
class AdvisorSheet : public QDialog {
 public:
  using Analyzer = std::function<AdvisorReport(const std::vector<GroupPtr>& projects,
                                               const std::function<void(long)>& progress)>;

  AdvisorSheet(const std::vector<GroupPtr>& projects, QWidget* parent = nullptr,
               Analyzer analyzer = DependencyAdvisor::analyze);

  const std::optional<AdvisorReport>& report() const { return report_; }
  long progress() const { return progress_; }
  QLabel* progressLabel() const { return progressLabel_; }
  QWidget* explanation() const { return explanation_; }
  QTableWidget* table() const { return table_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void start();
  void setProgress(long packages);
  void finish(AdvisorReport report);
  QWidget* explanationWidget(const AdvisorReport& report);
  QTableWidget* tableWidget(const AdvisorReport& report);

  // Copies, since the screen keeps writing the selection of its own groups while the worker reads.
  std::vector<GroupPtr> projects_;
  Analyzer analyzer_;
  bool started_ = false;
  std::optional<AdvisorReport> report_;
  long progress_ = 0;
  // The analysis reports through it; nothing reaches the sheet once it is gone.
  LifeToken life_;

  QVBoxLayout* column_ = nullptr;
  QWidget* analysing_ = nullptr;
  QLabel* progressLabel_ = nullptr;
  QWidget* explanation_ = nullptr;
  QTableWidget* table_ = nullptr;
};

}  // namespace orvane::screens
