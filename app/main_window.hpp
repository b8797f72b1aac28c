#pragma once

#include "shell/application.hpp"

namespace norvek::app {

// The window labelled "main", accepted only when it holds a single web view.
shell::Window* find_main_window(const shell::AppHandle& app);

// Gives the main window the icon of the saved style. Never fails.
void apply_startup_icon(shell::AppHandle& app);

// Refuses a close request of the main window and hides it instead.
void handle_window_event(shell::AppHandle& app, shell::Window& window, shell::WindowEvent& event);

// Shows, restores and focuses the main window; every step runs whatever the
// outcome of the one before.
void show_main_window(shell::AppHandle& app);

} // namespace norvek::app
