#pragma once

#include "bridge/channel_store.hpp"
#include "bridge/service.hpp"

namespace norvek::bridge {

// The service behind "plugin:channel|fetch": hands a page the reply kept for
// it under the id in its channel-id header, once.
Service channel_service(ChannelStore& store);

} // namespace norvek::bridge
