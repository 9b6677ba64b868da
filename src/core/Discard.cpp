#include "core/Discard.h"

#include "core/LifeToken.h"

namespace orvane {

void discard(std::shared_ptr<const void> held, std::size_t count) {
  if (!held || count < discardedOffThread || held.use_count() > 1) return;
  // A token of its own: what is freed reports nothing back, and joinBackgroundWork waits for it.
  static LifeToken token;
  token.start([held = std::move(held)](const LifeToken::Handle&) mutable { held.reset(); });
}

}  // namespace orvane
