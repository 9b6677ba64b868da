#include "core/Discard.h"

#include "core/LifeToken.h"
#include "platform/Memory.h"

namespace orvane {

void discard(std::shared_ptr<const void> held, std::size_t count) {
  if (!held || count < discardedOffThread || held.use_count() > 1) return;
  // A token of its own: what is freed reports nothing back, and joinBackgroundWork waits for it.
  // What was freed goes back to the system: else the process holds it for good.
  static LifeToken token;
  token.start([held = std::move(held)](const LifeToken::Handle&) mutable {
    held.reset();
    platform::giveBackFreed();
  });
}

}  // namespace orvane
