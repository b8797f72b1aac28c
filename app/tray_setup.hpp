#pragma once

#include <expected>
#include <string>

#include "shell/application.hpp"

namespace norvek::app {

// The start-up hook: the start-up icon, then the tray with its two-entry menu.
std::expected<void, std::string> setup_shell(shell::AppHandle& app);

void handle_menu_event(shell::AppHandle& app, const std::string& item_id);
void handle_tray_event(shell::Tray& tray, const shell::TrayEvent& event);

} // namespace norvek::app
