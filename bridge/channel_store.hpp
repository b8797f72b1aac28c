#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "bridge/payload.hpp"

namespace norvek::bridge {

// A reply too large to evaluate in the page, kept until the page fetches it
// over the scheme transport: a JSON text already written out, or raw bytes.
struct KeptReply {
    bool is_json = false;
    std::string json; // is_json
    Bytes bytes;      // otherwise
};

// The process-wide table of kept replies. Replies may be kept from any
// thread; ids come from one process-wide counter, so an id is never reused.
class ChannelStore {
public:
    static ChannelStore& process();

    std::uint64_t keep(KeptReply reply);
    // Hands the reply over and forgets it.
    std::optional<KeptReply> take(std::uint64_t id);
    std::size_t size() const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<std::uint64_t, KeptReply> m_replies;
};

} // namespace norvek::bridge
