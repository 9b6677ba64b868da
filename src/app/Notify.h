#pragma once

#include <string>

// Desktop notifications through the session bus's notification service. The desktop asks no
// permission; whether a notification shows (do-not-disturb, no service running) is its affair, and
// failures are not reported.
namespace orvane::Notify {

inline constexpr const char* service = "org.freedesktop.Notifications";
inline constexpr const char* objectPath = "/org/freedesktop/Notifications";

// Posts a notification with that summary (plain text) and body without blocking: the answers it
// needs (which server holds the service, what a server not asked before can show) arrive in the
// event loop, so it is called on the main thread. The body, which names what was found on disk,
// goes escaped to a server that reads it as markup, so every name shows as written.
void send(const std::string& title, const std::string& body);

}  // namespace orvane::Notify
