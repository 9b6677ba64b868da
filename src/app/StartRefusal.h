#pragma once

#include <string>

#include <QString>

// A start of the application that ends because another process holds Orvane's name on the session
// bus says why where it is seen: on standard error always, and, where standard error is no
// terminal (a start from the desktop's menu or at login, whose output no one reads), in a window
// too, before it ends.
namespace orvane::StartRefusal {

// Says `why` (a clause: "another program (process 12) holds …") and, without a terminal, waits
// until its window is closed.
void tell(const std::string& why, bool terminal);

QString title();                       // the window's title: "Orvane"
QString headline();                    // "Orvane didn't start"
QString detail(const std::string& why);  // `why` as a sentence of its own

}  // namespace orvane::StartRefusal
