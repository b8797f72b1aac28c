/*
 * Checks that the script-text helpers turn arbitrary text into JavaScript that a real engine reads
 * back unchanged. Each test builds its own JavaScriptCore context through Engine, evaluates
 * generated literals or reply scripts in it, and compares what the engine reports with the input.
 * Every text in the tricky table passes through each helper. A final check of the escaped flag
 * shows that no text broke out of its literal and ran as code.
 */
#include "bridge/script_text.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include "bridge/message_reply.hpp"

using namespace norvek::bridge;

namespace {

// The texts a page or a command could send back that would break a script
// built by pasting: quotes of both kinds, backslashes, the two line
// terminators, a closing script tag, control characters, and a statement
// that marks the page when it escapes its literal.
const std::string tricky[] = {
    "plain",
    "double \" quote",
    "single ' quote",
    "back\\slash \\\" \\'",
    "line\nbreak\rreturn\ttab",
    "separator \xe2\x80\xa8 and paragraph \xe2\x80\xa9",
    "</script><script>globalThis.escaped = true</script>",
    "\"); globalThis.escaped = true; (\"",
    "'); globalThis.escaped = true; ('",
    "control \x01 and bell \x07 and delete \x7f",
    "unicode caf\xc3\xa9 \xf0\x9f\x98\x80",
};

// Owns one JavaScriptCore context for the length of a test and releases it on destruction, so each
// test starts from a fresh global object.
class Engine {
public:
    Engine() : m_context(jsc_context_new())
    {
        // Aliases window to the global object so that scripts addressing the bridge through window
        // reach it. The escaped flag starts false, and the stub runCallback stores its two
        // arguments in received so a test can read back what a reply script delivered.
        evaluate("globalThis.window = globalThis; globalThis.escaped = false;"
                 "window.__NORVEK_BRIDGE__ = { runCallback(id, value) { globalThis.received = [id, value]; } };");
    }
    ~Engine() { g_object_unref(m_context); }

    // Returns either the result converted to a string or "exception: " followed by the message.
    // The exception is cleared so that a failing script does not show up again on the next call.
    std::string evaluate(const std::string& script)
    {
        JSCValue* value = jsc_context_evaluate(m_context, script.data(), static_cast<gssize>(script.size()));
        JSCException* exception = jsc_context_get_exception(m_context);
        std::string text;
        if (exception) {
            text = std::string("exception: ") + jsc_exception_get_message(exception);
            jsc_context_clear_exception(m_context);
        } else {
            char* chars = jsc_value_to_string(value);
            // A null result from the conversion becomes the empty string rather than being used to
            // build a std::string.
            text = chars ? chars : "";
            g_free(chars);
        }
        g_object_unref(value);
        return text;
    }

    // Asks the engine rather than trusting earlier results, so a statement that escaped in any
    // earlier script in the same context is caught.
    bool escaped() { return evaluate("String(globalThis.escaped)") == "true"; }

private:
    JSCContext* m_context;
};

TEST(ScriptText, StringLiteralsReadBackAsTheOriginalText)
{
    Engine engine;
    for (const auto& text : tricky) {
        // Both quoting styles must pass every check, so a text that only one of them mishandles
        // still fails.
        for (const auto& literal : {js_string_literal(text), js_single_quoted_literal(text)}) {
            SCOPED_TRACE(literal);
            EXPECT_EQ(engine.evaluate(literal), text);
            // Besides reading back correctly, a literal must stay harmless once pasted into an
            // HTML script element or a single source line. So it may contain no closing script
            // tag, no raw line or paragraph separator and no raw newline.
            EXPECT_EQ(literal.find("</script"), std::string::npos);
            EXPECT_EQ(literal.find("\xe2\x80\xa8"), std::string::npos);
            EXPECT_EQ(literal.find("\xe2\x80\xa9"), std::string::npos);
            EXPECT_EQ(literal.find('\n'), std::string::npos);
        }
    }
    EXPECT_FALSE(engine.escaped());
}

TEST(ScriptText, MalformedUtf8BecomesTheReplacementCharacter)
{
    Engine engine;
    // The literal is split after each bad byte because a C++ hex escape swallows every hex digit
    // that follows it, and "b" is one. A lone high byte and a truncated two-byte sequence must
    // each become exactly one replacement character.
    EXPECT_EQ(engine.evaluate(js_string_literal("a\xff"
                                                "b\xc3")),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");
}

TEST(ScriptText, ReplyScriptsDeliverTheValueUnchanged)
{
    Engine engine;
    for (const auto& text : tricky) {
        // As a bare value, inside a small object, and inside an object large
        // enough for the JSON.parse form.
        const Json values[] = {
            Json(text),
            Json{{"text", text}, {"list", {text, 1, nullptr}}},
            Json{{"text", text}, {"padding", std::string(12000, 'p')}},
        };
        // Each reply is run in the same engine, so received is overwritten every time and only the
        // latest delivery is compared.
        for (const auto& value : values) {
            // Only the first 80 characters are traced, which keeps the 12000-character padding out
            // of failure messages.
            SCOPED_TRACE(value.dump().substr(0, 80));
            // The callback id 41 is arbitrary. The expected value is the JSON array [41, value],
            // which must match what JSON.stringify gives for what runCallback stored.
            const std::string script = run_callback_script(41, json_text(value));
            EXPECT_EQ(script.find("</script"), std::string::npos);
            engine.evaluate(script);
            EXPECT_EQ(engine.evaluate("JSON.stringify(globalThis.received)"), Json::array({41, value}).dump());
        }
    }
    EXPECT_FALSE(engine.escaped());
}

TEST(ScriptText, ConsoleErrorTextsStayLiterals)
{
    Engine engine;
    // Replaces console with a stub that collects each message, so the literal's value can be read
    // back as JSON rather than through a log.
    engine.evaluate("globalThis.logged = []; globalThis.console = { error(m) { globalThis.logged.push(m); } };");
    for (const auto& text : tricky)
        engine.evaluate("console.error(" + js_string_literal(text) + ")");
    Json logged = Json::parse(engine.evaluate("JSON.stringify(globalThis.logged)"));
    // The count is checked with ASSERT before the loop, so a missing message stops the test before
    // logged is indexed past its end.
    ASSERT_EQ(logged.size(), std::size(tricky));
    for (std::size_t i = 0; i < std::size(tricky); ++i) {
        EXPECT_EQ(logged[i], Json(tricky[i]));
    }
    EXPECT_FALSE(engine.escaped());
}

TEST(ScriptText, JsonTextOfInvalidUtf8DoesNotFail)
{
    // Invalid UTF-8 inside a JSON value gives a quoted string with the replacement character in
    // place of the bad byte, not an error.
    EXPECT_EQ(json_text(Json("a\xff")), "\"a\xef\xbf\xbd\"");
}

} // namespace
