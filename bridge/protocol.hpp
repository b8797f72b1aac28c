#pragma once

#include <string_view>

namespace norvek::bridge {

// The names both halves of the bridge agree on. The page scripts spell the
// same names; a change here needs the same change in bridge/page/.

// The custom URL scheme of the scheme transport and the script-message
// handler of the message transport.
inline constexpr std::string_view ipc_scheme = "ipc";
inline constexpr std::string_view ipc_message_handler = "ipc";

// Request headers of the scheme transport (and of the headers option).
inline constexpr std::string_view invoke_key_header = "Norvek-Invoke-Key";
inline constexpr std::string_view success_callback_header = "Norvek-Callback";
inline constexpr std::string_view error_callback_header = "Norvek-Error";
inline constexpr std::string_view channel_id_header = "Norvek-Channel-Id";
// Response header whose value says whether the body is a success ("ok") or
// an error ("error").
inline constexpr std::string_view response_marker_header = "Norvek-Response";

// The envelope member that carries the invoke key on the message transport.
inline constexpr std::string_view envelope_key_member = "invokeKey";

inline constexpr std::string_view service_prefix = "plugin:";
// The command through which a page fetches a large reply that was kept back
// for it. The transports use it themselves, so the access check lets it pass.
inline constexpr std::string_view channel_service_name = "channel";
inline constexpr std::string_view channel_fetch_command = "plugin:channel|fetch";

} // namespace norvek::bridge
