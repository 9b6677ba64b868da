#pragma once

#include <ostream>
#include <string_view>

#include <QString>

#include "app/SingleInstance.h"
#include "fixtures/Printers.h"

// Failure messages show Qt's strings as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace orvane {

// The desktop's own enums by name (see fixtures/Printers.h).
inline std::string_view nameOf(SingleInstance::Role role) {
  switch (role) {
    case SingleInstance::Role::first: return "first";
    case SingleInstance::Role::handedOver: return "handedOver";
    case SingleInstance::Role::refused: return "refused";
    case SingleInstance::Role::alone: return "alone";
  }
  return {};
}

inline void PrintTo(SingleInstance::Role role, std::ostream* out) { printNamed("SingleInstance::Role", role, out); }

}  // namespace orvane
