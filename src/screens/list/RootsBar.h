#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/Model.h"
#include "providers/developer/DependencyAdvisor.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace orvane {
class OrvPane;
}  // namespace orvane

namespace orvane::screens {

class AdvisorSheet;

// The strip above the screens that search code projects: the project roots as removable chips, a
// button that adds folders, and, by screen, the stale-only filter and the package advisor. Every
// change of the roots is stored at once and rescans the pane. Only folders the roots rule accepts
// are added; the others are refused with a message under the chips.
class RootsBar : public QWidget {
 public:
  // Chosen folders, or none when the chooser was cancelled.
  using Chooser = std::function<std::optional<std::vector<std::string>>(QWidget* parent)>;
  static std::optional<std::vector<std::string>> chooseFolders(QWidget* parent);

  struct Options {
    bool staleFilter = false;
    bool advisor = false;
    Chooser choose = chooseFolders;
    std::function<AdvisorReport(const std::vector<GroupPtr>&, const std::function<void(long)>&)> analyze =
        DependencyAdvisor::analyze;
  };

  RootsBar(OrvPane* pane, Options options, QWidget* parent = nullptr);
  ~RootsBar() override;

  const std::vector<std::string>& roots() const { return roots_; }
  void update(std::vector<std::string> roots);
  void add();
  void remove(const std::string& path);
  AdvisorSheet* openAdvisor();

  // The widgets, for tests: one chip per root (property "path"), each with its remove button.
  std::vector<QWidget*> chips() const;
  static QPushButton* removeButton(QWidget* chip);
  QLabel* message() const { return message_; }
  QCheckBox* staleBox() const { return stale_; }
  QPushButton* advisorButton() const { return advisorButton_; }
  AdvisorSheet* advisorSheet() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildChips();
  QWidget* chip(const std::string& path);
  void paneChanged();

  OrvPane* pane_;
  Options options_;
  std::string home_;
  std::vector<std::string> roots_;
  int observer_ = -1;

  QHBoxLayout* chipRow_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QLabel* message_ = nullptr;
  QCheckBox* stale_ = nullptr;
  QPushButton* advisorButton_ = nullptr;
  QPointer<AdvisorSheet> sheet_;
};

}  // namespace orvane::screens
