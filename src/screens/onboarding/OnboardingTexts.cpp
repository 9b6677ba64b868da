/*
 * Supplies the welcome sheet's strings. blurb and promise insert the platform's word for the
 * computer, and heading takes its text from the shared access texts.
 */
#include "screens/onboarding/OnboardingTexts.h"

#include "app/AccessSettings.h"
#include "platform/Names.h"

namespace orvane::OnboardingTexts {

namespace {
QString computer() { return QString::fromStdString(platform::facilityNames().computer); }
}  // namespace

QString title() { return "Welcome to Orvane"; }

QString blurb() {
  return "Find what's filling your " + computer() +
         ", especially the build folders, simulators, worktrees and model caches developer tools leave behind.";
}

QString promise() { return "No analytics, no accounts. Your scans never leave this " + computer() + "."; }

// Granted gives the access state's "on" text; otherwise it gives the shared missing-access text.
QString heading(bool granted) { return granted ? accessState(true) : accessMissing(); }

QString recheckNote() { return "This sheet checks again every few seconds and changes once the folder is mended."; }

QString skip() { return "Skip for Now"; }

// "Done" is the label while access is missing.
QString done(bool granted) { return granted ? "Get Started" : "Done"; }

}  // namespace orvane::OnboardingTexts
