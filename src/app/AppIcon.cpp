#include "app/AppIcon.h"

#include "app/AppInfo.h"

// The drawing sits in the symbols' resource file, which a static library must register itself.
static void initApplicationIconResource() { Q_INIT_RESOURCE(symbols); }

namespace orvane {

QIcon applicationIcon() {
  static const bool registered = (initApplicationIconResource(), true);
  (void)registered;
  return QIcon::fromTheme(QString::fromStdString(applicationId()), QIcon(":/symbols/orvane.app.svg"));
}

}  // namespace orvane
