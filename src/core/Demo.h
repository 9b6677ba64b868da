#pragma once

namespace orvane::Demo {
// True when ORVANE_DEMO is in the environment (any value), read once per process.
bool on();
}  // namespace orvane::Demo
