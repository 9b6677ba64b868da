#pragma once

#include <set>
#include <string>
#include <vector>

#include <QDialog>

class QListView;
class QPushButton;

namespace orvane {

class RootsBar;
class RootsModel;

// Every project root, for a bar that shows only the first few as chips: one list view over the
// roots, however many the settings hold, where the selected ones can be removed (never all of
// them: the bar keeps at least one). It belongs to the bar and goes with it.
class RootsList : public QDialog {
 public:
  explicit RootsList(RootsBar* bar);

  void refresh();  // the bar's roots changed
  QListView* view() const { return view_; }
  QPushButton* removeButton() const { return remove_; }

 private:
  std::set<std::string> selectedRoots() const;
  void selectionChanged();

  RootsBar* bar_;
  RootsModel* model_;
  QListView* view_;
  QPushButton* remove_;
};

}  // namespace orvane
