#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/Model.h"
#include "providers/developer/DependencyAdvisor.h"
#include "ui/design/Band.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace orvane {
class CleanupList;
}  // namespace orvane

namespace orvane::screens {

class AdvisorSheet;
class RootsList;

// The strip above the screens that search code projects: the project roots as removable chips, a
// button that adds folders, and, by screen, the stale-only filter and the package advisor. Every
// change of the roots is stored at once and rescans the pane; it adds or removes the roots chosen
// and leaves every other stored root, shown or not, as it was. Only folders the roots rule accepts
// are added; the others are refused with a message under the chips. However many roots the
// settings hold, the first few are chips and a button ("and N more") opens the list of them all,
// so the bar is built of a bounded number of widgets.
class RootsBar : public Band {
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

  RootsBar(CleanupList* pane, Options options, QWidget* parent = nullptr);

  // The stored roots the roots rule accepts now, which are shown.
  const std::vector<std::string>& roots() const { return roots_; }
  void add();
  void remove(const std::string& path);
  void remove(const std::set<std::string>& paths);
  AdvisorSheet* openAdvisor();
  RootsList* openList();

  // The widgets, for tests: the chips shown, one per root (property "path") from the first on, each
  // with its remove button.
  std::vector<QWidget*> chips() const;
  static QPushButton* removeButton(QWidget* chip);
  QPushButton* moreButton() const { return more_; }  // hidden while every root has its chip
  RootsList* rootsList() const;
  QLabel* message() const { return message_; }
  QCheckBox* staleBox() const { return stale_; }
  QPushButton* advisorButton() const { return advisorButton_; }
  AdvisorSheet* advisorSheet() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void reload();  // the roots read again from the settings, shown and searched
  void rebuildChips();
  void fitChips();
  std::vector<QWidget*> allChips() const;
  QWidget* chip(const std::string& path);
  void paneChanged();

  CleanupList* pane_;
  Options options_;
  std::string home_;
  std::vector<std::string> roots_;
  Signal::Connection observer_;

  QScrollArea* scroller_ = nullptr;
  QHBoxLayout* chipRow_ = nullptr;
  QPushButton* more_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QLabel* message_ = nullptr;
  QCheckBox* stale_ = nullptr;
  QPushButton* advisorButton_ = nullptr;
  QPointer<AdvisorSheet> sheet_;
  QPointer<RootsList> list_;
};

}  // namespace orvane::screens
