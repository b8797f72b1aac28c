#include "bridge/test_commands.hpp"

#ifdef NORVEK_TEST_COMMANDS

#include <charconv>

#include "bridge/arguments.hpp"
#include "bridge/channel_store.hpp"
#include "bridge/scheme_transport.hpp"

namespace norvek::bridge {

namespace {

// Large enough for the benchmark's biggest reply, small enough that a test
// cannot take the machine's memory by mistake.
constexpr std::uint64_t max_blob = 256u << 20;

// Varied content, so that a reply whose pieces arrived out of order or
// shifted does not pass for intact.
// Cheap to make, so that a benchmark measures the bridge and not the command.
std::uint8_t pattern_byte(std::size_t i)
{
    return static_cast<std::uint8_t>((i * 7 + (i >> 8)) & 0xff);
}

char pattern_char(std::size_t i)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    return letters[(i * 7 + (i >> 6)) & 63];
}

// The text under "data" in a JSON object whose text is n (at least 11) bytes.
std::string json_blob_data(std::size_t n)
{
    std::string data(n - 11, ' ');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = pattern_char(i);
    return data;
}

// The whole object's text, {"data":"..."}, made in place.
std::string json_blob_text(std::size_t n)
{
    constexpr std::string_view head = "{\"data\":\"";
    std::string text(n, ' ');
    text.replace(0, head.size(), head);
    for (std::size_t i = 0; i + head.size() + 2 < n; ++i)
        text[head.size() + i] = pattern_char(i);
    text[n - 2] = '"';
    text[n - 1] = '}';
    return text;
}

void test_blob(const Invocation& invocation, ReplyHandle& reply)
{
    auto size = json_argument(invocation, "test_blob", "size");
    if (!size) {
        reply.reject(size.error());
        return;
    }
    if (!size->is_number_unsigned() || size->get<std::uint64_t>() > max_blob) {
        reply.reject(invalid_args("size", "test_blob", invalid_type(*size, "a size up to 256 MiB")));
        return;
    }
    auto kind = string_argument(invocation, "test_blob", "kind");
    if (!kind) {
        reply.reject(kind.error());
        return;
    }
    const std::size_t n = size->get<std::uint64_t>();
    if (*kind == "bytes") {
        Bytes bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = pattern_byte(i);
        reply.respond_bytes(std::move(bytes));
        return;
    }
    if (*kind == "json") {
        if (n < 11) {
            reply.reject("a JSON object reply is at least 11 bytes long");
            return;
        }
        Json object = Json::object();
        object["data"] = json_blob_data(n);
        reply.respond(std::move(object));
        return;
    }
    reply.reject("kind must be \"json\" or \"bytes\"");
}

void on_bench_request(WebKitURISchemeRequest* request, gpointer)
{
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string_view text = path ? path : "";
    if (text.starts_with('/'))
        text.remove_prefix(1);
    // "<n>" answers n bytes; "json/<n>" a JSON object whose text is n bytes,
    // the same text test_blob writes.
    const bool json = text.starts_with("json/");
    if (json)
        text.remove_prefix(5);
    std::uint64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    SchemeResponse response;
    response.content_type = json ? "application/json" : "application/octet-stream";
    response.headers = {{"Content-Type", response.content_type}, {"Access-Control-Allow-Origin", "*"}};
    if (error != std::errc{} || n > max_blob || (json && n < 11)) {
        response.status = 400;
        response.reason = "Bad Request";
    } else if (json) {
        response.body = json_blob_text(n);
    } else {
        response.body = std::string(n, 'x');
    }
    finish_scheme_request(request, std::move(response));
}

} // namespace

CommandHandler test_commands()
{
    return [](shell::AppHandle&, Invocation& invocation, ReplyHandle reply) {
        const std::string& name = invocation.command;
        if (name == "test_echo") {
            if (auto* bytes = std::get_if<Bytes>(&invocation.payload))
                reply.respond_bytes(std::move(*bytes));
            else
                reply.respond(std::move(std::get<Json>(invocation.payload)));
            return true;
        }
        if (name == "test_blob") {
            test_blob(invocation, reply);
            return true;
        }
        if (name == "test_channel_count") {
            reply.respond(ChannelStore::process().size());
            return true;
        }
        if (name == "test_invoke_key") {
            reply.respond(invocation.invoke_key);
            return true;
        }
        return false;
    };
}

void register_bench_scheme(WebKitWebContext* context)
{
    webkit_web_context_register_uri_scheme(context, "norvek-bench", on_bench_request, nullptr, nullptr);
    allow_scheme_from_pages(context, "norvek-bench");
}

} // namespace norvek::bridge

#else

namespace norvek::bridge {

CommandHandler test_commands()
{
    return {};
}

void register_bench_scheme(WebKitWebContext*) {}

} // namespace norvek::bridge

#endif
