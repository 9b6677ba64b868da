#pragma once

#include <string>

#include "core/Model.h"

namespace orvane::Simulators {

// Provider of the simulators screen: simulator devices per runtime, downloaded runtimes,
// Android virtual devices and Android system images.
ProviderResult load();

// The note where Xcode's simulators can't exist, as on every Linux system.
inline constexpr const char* noXcode = "Xcode isn't installed, so there are no iOS simulators.";

// "com.apple.CoreSimulator.SimRuntime.iOS-17-2" → "iOS 17.2"; a last piece without "-" unchanged.
std::string runtimeName(const std::string& identifier);

}  // namespace orvane::Simulators
