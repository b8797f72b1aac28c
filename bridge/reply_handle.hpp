#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bridge/payload.hpp"

namespace norvek::bridge {

struct Reply {
    enum class Kind { ok, error };
    Kind kind = Kind::ok;
    // ok: JSON or bytes; error: JSON (every error of the bridge is a JSON string).
    Payload body;
    // Set when the body is a JSON string whose content is itself a JSON text
    // written before (a kept-back reply handed over whole): it travels as that
    // text, without being read and written again.
    bool prewritten_json = false;
};

// The single-use handle through which a command answers its invocation. It
// may be used from any thread; the transport's delivery always runs on the
// user-interface thread. Copies share one state: the first use wins, later
// uses are ignored.
class ReplyHandle {
public:
    using Deliver = std::function<void(Reply)>;

    explicit ReplyHandle(Deliver deliver);

    void respond(Json value);
    void respond_bytes(Bytes bytes);
    void reject(Json value);
    // A success whose JSON text is already written out.
    void respond_json_text(std::string text);
    bool used() const;

private:
    struct State;
    void send(Reply reply);
    std::shared_ptr<State> m_state;
};

} // namespace norvek::bridge
