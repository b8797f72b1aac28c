#pragma once

#include "config/app_settings.hpp"

namespace norvek::app {

// Builds the application context on a thread of its own with an 8 MiB stack
// while the caller waits. Failures are fatal start-up errors.
config::AppContext build_context_on_thread();

} // namespace norvek::app
