#pragma once

#include <chrono>
#include <cstdint>

namespace orvane {

using ByteCount = std::int64_t;
using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

}  // namespace orvane
