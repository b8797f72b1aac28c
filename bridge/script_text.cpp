/*
 * Builds the script and JSON text that the shell places into pages. append_escaped copies runs of
 * harmless bytes with a single append each. It escapes quotes, backslashes, control bytes, "</"
 * and U+2028/U+2029, and replaces malformed UTF-8. js_safe_json_text patches already written JSON
 * text for the same script hazards. js_json_literal runs write_json and then that patch.
 */
#include "bridge/script_text.hpp"

#include "bridge/json_writer.hpp"
#include "bridge/string_escapes.hpp"

namespace norvek::bridge {

namespace {

void append_escaped(std::string& out, std::string_view text, char quote)
{
    out.reserve(out.size() + text.size() + 2);
    out += quote;
    // The flush helper copies the pending run text[run, i). Each escape first flushes the run,
    // then restarts it after the escaped bytes.
    std::size_t run = 0; // start of the bytes not yet copied
    std::size_t i = 0;
    const auto flush = [&] { out.append(text.substr(run, i - run)); };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, i);
            // Masking with 0xfe matches both 0xa8 and 0xa9, which are the last bytes of U+2028 and
            // U+2029.
            if (length == 3 && c == 0xe2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                (static_cast<unsigned char>(text[i + 2]) & 0xfe) == 0xa8) {
                // U+2028 and U+2029 end a line in older script engines.
                flush();
                out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
                i += 3;
                run = i;
            } else if (length == 0) {
                flush();
                out += "\xef\xbf\xbd";
                run = ++i;
            } else {
                i += length;
            }
            continue;
        }
        // "</script>" could end an inline script that a page builds from
        // this text; "<\/" reads the same to the script engine.
        const bool closes_tag = c == '/' && i > 0 && text[i - 1] == '<';
        // The chosen quote is escaped, but the other quote is not: a '"' passes unchanged inside a
        // single-quoted literal.
        if (c >= 0x20 && c != 0x7f && c != '\\' && c != static_cast<unsigned char>(quote) && !closes_tag) {
            ++i;
            continue;
        }
        flush();
        if (std::string_view escape = short_escape(c); !escape.empty()) {
            out += escape;
        } else if (c == '/') {
            out += "\\/";
        } else if (c == static_cast<unsigned char>(quote)) {
            out += '\\';
            out += quote;
        } else {
            append_unicode_escape(out, c);
        }
        run = ++i;
    }
    flush();
    out += quote;
}

} // namespace

std::string js_string_literal(std::string_view text)
{
    std::string out;
    append_escaped(out, text, '"');
    return out;
}

std::string js_single_quoted_literal(std::string_view text)
{
    std::string out;
    append_escaped(out, text, '\'');
    return out;
}

std::string json_text(const Json& value)
{
    std::string out;
    write_json(out, value);
    return out;
}

std::string js_safe_json_text(std::string_view json)
{
    // In JSON text '<' and the two line terminators can only occur inside
    // strings, where the escapes below mean the same thing.
    std::string out;
    out.reserve(json.size());
    std::size_t run = 0;
    // "</" becomes "<\/" anywhere it appears. After a line terminator is rewritten, i skips the
    // remaining two bytes of its three-byte sequence.
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '/' && i > 0 && json[i - 1] == '<') {
            out.append(json.substr(run, i - run));
            out += "\\/";
            run = i + 1;
        } else if (c == '\xe2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                   (json[i + 2] == '\xa8' || json[i + 2] == '\xa9')) {
            out.append(json.substr(run, i - run));
            out += json[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            i += 2;
            run = i + 1;
        }
    }
    out.append(json.substr(run));
    return out;
}

std::string js_json_literal(const Json& value)
{
    return js_safe_json_text(json_text(value));
}

} // namespace norvek::bridge
