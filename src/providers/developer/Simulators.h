#pragma once

#include <string>

#include "core/Model.h"

namespace orvane::Simulators {

// Provider of the simulators screen: simulator devices per runtime, downloaded runtimes,
// Android virtual devices and Android system images.
ProviderResult load();

// The note where Xcode's simulators aren't listed: Xcode isn't installed or, as on Linux, can't be.
// Beside Android's items it speaks of iOS alone; without them it says that none was found either.
std::string noXcode(bool androidListed);

// "com.apple.CoreSimulator.SimRuntime.iOS-17-2" → "iOS 17.2"; a last piece without "-" unchanged.
std::string runtimeName(const std::string& identifier);

}  // namespace orvane::Simulators
