#pragma once

#include <QIcon>

namespace orvane {

// The application's own icon as the desktop shows it: the icon theme's, named by the application id,
// when installed, else the drawing bundled with the program.
QIcon applicationIcon();

}  // namespace orvane
