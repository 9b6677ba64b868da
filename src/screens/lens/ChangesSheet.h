#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "core/Snapshots.h"
#include "screens/lens/LensTexts.h"

class QListView;
class QMenu;

namespace orvane::screens {

// "What changed": the folders that grew or shrank since the previous scan of the same folder,
// each with its size before and after and the difference. A row opens its folder in Darur Adur
// (and closes the sheet) or shows it in the file manager. It holds no state and changes nothing.
class ChangesSheet : public QDialog {
 public:
  // The paths are shortened against `home`, the home folder the scanned tree lies in.
  ChangesSheet(TimePoint since, std::vector<ScanChange> changes, std::function<void(const std::string&)> open,
               const std::string& home, QWidget* parent = nullptr);

  QListView* list() const { return list_; }
  const std::vector<LensTexts::ChangeRow>& rows() const { return rows_; }
  QString subtitle() const;

  void openRow(int row);    // shows the folder in Darur Adur, then closes the sheet
  void revealRow(int row);  // leaves the sheet open
  // The row's context menu: "Show in Darur Adur", "Reveal in …".
  QMenu* rowMenu(int row, QWidget* parent);

 private:
  std::vector<ScanChange> changes_;
  std::vector<LensTexts::ChangeRow> rows_;
  std::function<void(const std::string&)> open_;
  TimePoint since_;
  QListView* list_ = nullptr;
};

}  // namespace orvane::screens
