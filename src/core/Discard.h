#pragma once

#include <cstddef>
#include <memory>

namespace orvane {

// Frees what `held` holds on a background thread, when this is its last holder and it holds
// `count` items or more: freeing half a million listed items (three strings each) holds the thread
// that does it for a tenth of a second, which must not be the window's. Then hands what the process
// has freed back to the system (platform::giveBackFreed). Fewer are freed here and now, which costs
// less than starting a thread; a holder left elsewhere frees it where it lets go.
void discard(std::shared_ptr<const void> held, std::size_t count);

// How many items make a holding worth a thread of its own to free.
inline constexpr std::size_t discardedOffThread = 10'000;

}  // namespace orvane
