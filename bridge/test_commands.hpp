#pragma once

#include <webkit2/webkit2.h>

#include "bridge/service.hpp"

namespace norvek::bridge {

// Commands that exist only in builds configured with NORVEK_TEST_COMMANDS, for
// the end-to-end tests and the benchmark; in any other build this is empty
// and nothing of them is compiled in.
//   test_echo            replies with its payload unchanged (JSON or bytes)
//   test_blob            {"size": n, "kind": "json"|"bytes"}: a JSON object whose
//                        text is exactly n bytes long, or n bytes
//   test_channel_count   the number of replies kept for pages to fetch
//   test_invoke_key      the invoke key, so that a test page can post its own
//                        envelopes to the message handler
CommandHandler test_commands();

// The benchmark's baseline in test builds: "norvek-bench://localhost/<n>"
// answers n bytes at once, with no processing. Does nothing otherwise.
void register_bench_scheme(WebKitWebContext* context);

} // namespace norvek::bridge
