#include "bridge/reply_handle.hpp"

#include <glib.h>

#include <atomic>

namespace norvek::bridge {

namespace {

// Runs work on the thread of the GLib main context: at once when this thread
// runs it, otherwise as an idle source there. WebKit objects are only ever
// touched from that thread.
void on_main_context(std::function<void()> work)
{
    using Work = std::function<void()>;
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

} // namespace

struct ReplyHandle::State {
    explicit State(Deliver deliver) : deliver(std::move(deliver)) {}
    ~State()
    {
        // A handle dropped without an answer on a worker thread: the delivery
        // may hold WebKit objects, which are released on their own thread.
        if (deliver && !g_main_context_is_owner(g_main_context_default()))
            on_main_context([deliver = std::move(deliver)] {});
    }

    std::atomic<bool> used{false};
    Deliver deliver;
};

ReplyHandle::ReplyHandle(Deliver deliver) : m_state(std::make_shared<State>(std::move(deliver))) {}

void ReplyHandle::respond(Json value)
{
    send(Reply{Reply::Kind::ok, std::move(value)});
}

void ReplyHandle::respond_bytes(Bytes bytes)
{
    send(Reply{Reply::Kind::ok, std::move(bytes)});
}

void ReplyHandle::respond_json_text(std::string text)
{
    send(Reply{Reply::Kind::ok, Json(std::move(text)), true});
}

void ReplyHandle::reject(Json value)
{
    send(Reply{Reply::Kind::error, std::move(value)});
}

bool ReplyHandle::used() const
{
    return m_state->used.load();
}

void ReplyHandle::send(Reply reply)
{
    if (m_state->used.exchange(true))
        return;
    Deliver deliver = std::move(m_state->deliver);
    m_state->deliver = nullptr;
    if (!deliver)
        return;
    on_main_context([deliver = std::move(deliver), reply = std::move(reply)]() mutable { deliver(std::move(reply)); });
}

} // namespace norvek::bridge
