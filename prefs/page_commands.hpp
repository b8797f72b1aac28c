#pragma once

#include "bridge/service.hpp"

namespace norvek::prefs {

// The application's own page commands, get_app_icon and set_app_icon. Any
// other name is left to the bridge, which answers that it was not found.
bool handle_page_command(shell::AppHandle& app, bridge::Invocation& invocation, bridge::ReplyHandle reply);

void get_app_icon(shell::AppHandle& app, bridge::ReplyHandle reply);
void set_app_icon(shell::AppHandle& app, const bridge::Invocation& invocation, bridge::ReplyHandle reply);

} // namespace norvek::prefs
