#pragma once

#include <string>
#include <vector>

#include "bridge/invocation.hpp"
#include "bridge/reply_handle.hpp"
#include "bridge/service.hpp"
#include "config/access_control.hpp"
#include "config/url.hpp"
#include "shell/application.hpp"

namespace norvek::bridge {

// What every page call is checked against and where it may go.
struct Routes {
    std::string invoke_key;
    // Pages of this URL's origin are the application's own (local) pages.
    config::Url application_url;
    std::vector<Service> services;
    // The bridge's own commands, asked before the application's handler.
    CommandHandler own_commands;
    CommandHandler app_commands;
};

// The URL against which pages count as local: the development URL when the
// configuration has one, the shell's own content URL otherwise.
config::Url application_url(const config::AppSettings& settings);

// Checks, in this order, the invoke key (a wrong key: one line on standard
// error and no reply at all), the page's origin and the access table, then
// hands the call to its service or to the application's commands. Exactly
// one reply goes back for every call that passes the key check.
void dispatch(shell::AppHandle& app, const config::AccessControl& access, const Routes& routes, Invocation invocation,
              ReplyHandle reply);

std::string not_allowed_text(std::string_view command);
std::string not_found_text(std::string_view command);

} // namespace norvek::bridge
