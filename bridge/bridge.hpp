#pragma once

#include <memory>
#include <string>

#include "bridge/service.hpp"
#include "shell/application.hpp"

namespace norvek::bridge {

// The page bridge as the program assembles it: the built-in services, the
// application's own command handler, and (made when it is constructed) the
// per-process invoke key. plugin() hands it to the shell, which then gives
// every web view both transports and the page scripts.
class Bridge {
public:
    Bridge();

    void add_service(Service service);
    // At most one; a later handler replaces an earlier one.
    void set_command_handler(CommandHandler handler);

    shell::Plugin plugin();

    // The per-process invoke key that every page request must carry.
    const std::string& invoke_key() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace norvek::bridge
