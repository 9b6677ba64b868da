#include "screens/overview/ScanAll.h"

#include "sources/SourceTable.h"
#include "ui/WindowModels.h"

namespace orvane::screens {

ScanAll::Seams ScanAll::windowSeams(WindowModels& models) {
  WindowModels* shared = &models;
  return {.loadPane =
              [shared](Pane pane, std::function<void()> done) {
                CleanupList* model = shared->pane(pane);
                if (!model) return false;
                model->load(std::move(done));
                return true;
              },
          .loadTrash = [shared] { shared->trash.load(); }};
}

std::shared_ptr<ScanAll> ScanAll::start(Seams seams, Observer observer) {
  std::shared_ptr<ScanAll> run(new ScanAll(std::move(seams), std::move(observer)));
  if (run->seams_.loadTrash) run->seams_.loadTrash();
  run->visit(0);
  return run;
}

// Steps without a load of their own pass in the same call; a step with one returns and is
// continued by the load's completion.
void ScanAll::visit(std::size_t index) {
  const std::vector<Pane>& order = Sources::scanOrder();
  for (; index < order.size(); ++index) {
    step_ = static_cast<int>(index);
    if (observer_.step) observer_.step(step_);
    const Pane pane = order[index];
    if (pane == Pane::trash) continue;
    auto self = shared_from_this();
    if (seams_.loadPane(pane, [self, index] { self->visit(index + 1); })) return;
  }
  finished_ = true;
  if (observer_.finished) observer_.finished();
}

}  // namespace orvane::screens
