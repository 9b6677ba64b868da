#include "app/OrvaneApp.h"

namespace orvane {

// The background scheduler and the update checker start here, never in demonstration mode. This
// build has neither yet, so there is nothing to start and no update check to offer.
void OrvaneApp::startServices() {}

bool OrvaneApp::canCheckForUpdates() const { return false; }

void OrvaneApp::checkForUpdates() {}

// No settings window is part of this build yet.
void OrvaneApp::openSettings() {}

}  // namespace orvane
