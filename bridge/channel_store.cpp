/*
 * Keeps large replies by id until they are retrieved once. A mutex guards the map, and ids come
 * from a separate atomic counter whose first value is 1.
 */
#include "bridge/channel_store.hpp"

namespace norvek::bridge {

namespace {

std::atomic<std::uint64_t> next_channel_id{1};

} // namespace

ChannelStore& ChannelStore::process()
{
    static ChannelStore store;
    return store;
}

std::uint64_t ChannelStore::keep(KeptReply reply)
{
    // The id is drawn before the lock is taken; relaxed ordering is enough because the counter
    // only has to hand out distinct values.
    const std::uint64_t id = next_channel_id.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard guard(m_lock);
    m_replies.emplace(id, std::move(reply));
    return id;
}

std::optional<KeptReply> ChannelStore::take(std::uint64_t id)
{
    std::lock_guard guard(m_lock);
    auto found = m_replies.find(id);
    if (found == m_replies.end())
        return std::nullopt;
    KeptReply reply = std::move(found->second);
    m_replies.erase(found);
    return reply;
}

std::size_t ChannelStore::size() const
{
    std::lock_guard guard(m_lock);
    return m_replies.size();
}

} // namespace norvek::bridge
