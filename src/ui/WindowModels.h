#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/CleanupList.h"
#include "core/DiskScanner.h"
#include "core/LensModel.h"
#include "core/Signal.h"
#include "ui/TrashModel.h"
#include "sources/Pane.h"
#include "ui/Services.h"

namespace orvane {

// How full the disk is, as the window's one reading last found it (every ten seconds, after a
// removal, and when the dashboard is shown or ends a Scan All). Every face of the window shows
// these figures and listens here rather than read the disk on its own, so no two disagree.
class DiskReading {
 public:
  // `read` is the services' reading (the samples' fixed figures in demonstration mode).
  explicit DiskReading(std::function<DiskInfo()> read);

  DiskInfo info;
  Signal changed;

  void refresh() { update(read_()); }  // reads the disk again
  void update(DiskInfo now) {
    info = now;
    changed.emit("disk");
  }

 private:
  std::function<DiskInfo()> read_;
};

// The models of one main window that outlive a change of screen: one cleanup model per cleanup
// list of the table of sources (keyed by its pane, cached under the pane's raw value), the Darur
// Adur model and the Trash model. Every screen that shows a cleanup pane works on these instances, so a scan survives
// switching screens. They go with the window: work of theirs still running then reports nothing.
// The cleanup models run what the services' provider gives for their row.
struct WindowModels {
  explicit WindowModels(std::shared_ptr<const Services> services = Services::real());

  std::shared_ptr<const Services> services;
  std::map<Pane, std::unique_ptr<CleanupList>> panes;
  LensModel lens;
  TrashModel trash;
  DiskReading disk;

  CleanupList* pane(Pane which) const;  // null for overview, lens, trash and history
  // A change Orvane made on disk, by any road: every cleanup model follows it (CleanupList::follow)
  // and a Trash listed or remembered in the scan cache is read again. Main thread only.
  void follow(const Removals::Change& change);

 private:
  // Smart Clean lists the Trash too. Once a listing of the Trash is measured, a Smart Clean figure
  // of the Trash that differs from it (shown, or remembered from an earlier run) is out of date,
  // and Smart Clean lists again: once per listing of the Trash, so two ways of counting the same
  // thing that still differ can't make it list over and over.
  void trashMeasured();
  std::uint64_t comparedListing_ = 0;
  Signal::Connection trashObserver_;
};

}  // namespace orvane
