#pragma once

#include <QString>

// The welcome sheet's texts. What it says about the Trash folder comes from the access texts
// shared with the screens that show the same state.
namespace orvane::OnboardingTexts {

QString title();    // "Welcome to Orvane"
QString blurb();    // what Orvane is for
QString promise();  // no analytics, no accounts
// The access box's heading: "Access to your Trash folder is on", or that Orvane can't read it.
QString heading(bool granted);
// Under the command: the sheet checks again by itself.
QString recheckNote();
QString skip();
QString done(bool granted);  // "Get Started" once granted, else "Done"

}  // namespace orvane::OnboardingTexts
