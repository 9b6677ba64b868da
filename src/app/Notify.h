#pragma once

#include <string>

// Desktop notifications through the session bus's notification service. The desktop asks no
// permission; whether a notification shows (do-not-disturb, no service running) is its affair, and
// failures are not reported.
namespace orvane::Notify {

inline constexpr const char* service = "org.freedesktop.Notifications";
inline constexpr const char* objectPath = "/org/freedesktop/Notifications";

// Posts a notification with that summary and body at once, without waiting for an answer.
void send(const std::string& title, const std::string& body);

}  // namespace orvane::Notify
