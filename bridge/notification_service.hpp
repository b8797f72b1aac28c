#pragma once

#include <string>
#include <string_view>

#include "bridge/service.hpp"

namespace norvek::bridge {

// The service "notification": the commands "notify", "request_permission" and
// "is_permission_granted", and the page script that makes the page's
// window.Notification use them. Other names are left to the bridge's
// "not found" answer.
Service notification_service();

// The page script with its platform marker filled in for this platform.
std::string notification_page_script();

// The "notify" command on its own: decodes "options", starts the delivery and
// replies null at once.
void notify(shell::AppHandle& app, const Invocation& invocation, ReplyHandle reply);

} // namespace norvek::bridge
