#pragma once

#include <cstddef>
#include <functional>

namespace orvane {

// Number of processors that may run work at once.
int activeProcessors();

// Runs body(i) for i in [0, count) on up to `width` threads (default: the processor count)
// and returns when all have finished. An exception thrown by `body` stops the handing out of
// further iterations and is rethrown here, on the calling thread, after the others have ended.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, int width = 0);

}  // namespace orvane
