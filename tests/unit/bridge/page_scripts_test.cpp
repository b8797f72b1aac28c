/*
 * Checks PageScripts, which fills placeholders in the page JavaScript with the invoke key and the
 * window and webview labels, written as escaped string literals. fill_placeholder must find
 * exactly one quoted "@NAME@" marker for each name. The last test runs a prepared script in a
 * JavaScriptCore context and inspects the bridge object it installs on window. It checks which
 * members that object has, that they are read-only, how file paths become asset URLs, and that
 * one-shot callbacks are dropped after their first run.
 */
#include "bridge/page_scripts.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include "bridge/page/core_js.hpp"
#include "bridge/page/transport_js.hpp"

using namespace norvek::bridge;

namespace {

// Counts overlapping matches too, because each search restarts one byte after the previous hit;
// for example "aa" is found twice in "aaa".
std::size_t occurrences(const std::string& text, std::string_view part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(PageScripts, FillsTheKeyAndLabelsAsEscapedLiterals)
{
    const std::string key = "ab\"cd\\ef</x>gh\xe2\x80\xa8ijklmn";
    auto scripts = PageScripts::prepare(key);
    ASSERT_TRUE(scripts.has_value()) << scripts.error();
    const std::string page = scripts->for_webview("ma\"in", "view'</script>");
    // A "@ left in the page would be an unfilled placeholder, since placeholders take the quoted
    // "@NAME@" form.
    EXPECT_EQ(occurrences(page, "\"@"), 0u) << "a placeholder is left";
    EXPECT_EQ(occurrences(page, "const invokeKey = \"ab\\\"cd\\\\ef<\\/x>gh\\u2028ijklmn\";"), 1u);
    // Labels go through the same escaping: the double quote is escaped, the single quote is left
    // alone, and "</script>" has its slash escaped.
    EXPECT_EQ(occurrences(page, "const windowLabel = \"ma\\\"in\";"), 1u);
    EXPECT_EQ(occurrences(page, "const webviewLabel = \"view'<\\/script>\";"), 1u);
    EXPECT_EQ(occurrences(page, "const platform = \"linux\";"), 1u);
    // The core comes first: the transport finds the bridge object it made.
    EXPECT_LT(page.find("const windowLabel"), page.find("const invokeKey"));
}

TEST(PageScripts, AMissingPlaceholderIsAnError)
{
    // Fails when there is no quoted marker and when the same marker appears twice. With exactly
    // one marker, the quotes around it stay, so the value ends up inside the string literal.
    EXPECT_FALSE(fill_placeholder("const a = 1;", "INVOKE_KEY", "k").has_value());
    EXPECT_FALSE(fill_placeholder("\"@A@\" + \"@A@\"", "A", "k").has_value());
    EXPECT_EQ(fill_placeholder("x = \"@A@\";", "A", "it's").value(), "x = \"it's\";");
}

// The prepared page half runs in a bare script engine with stand-ins for the
// few browser parts it touches at load, and sets up the global object as the
// page sees it.
TEST(PageScripts, SetsUpAReadOnlyBridgeObject)
{
    auto scripts = PageScripts::prepare("0123456789abcdefghij");
    ASSERT_TRUE(scripts.has_value());
    // Each evaluate returns the result as a string, or "exception: " plus the message. It clears
    // the exception afterwards so one failure does not carry into later checks.
    JSCContext* context = jsc_context_new();
    auto evaluate = [&](const std::string& script) {
        JSCValue* value = jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size()));
        JSCException* exception = jsc_context_get_exception(context);
        std::string text = exception ? std::string("exception: ") + jsc_exception_get_message(exception) : "";
        if (!exception) {
            char* chars = jsc_value_to_string(value);
            text = chars;
            g_free(chars);
        }
        jsc_context_clear_exception(context);
        g_object_unref(value);
        return text;
    };
    // window is made the global object itself, so properties the script sets on window can be read
    // either way in this context.
    evaluate(
        "globalThis.window = globalThis; globalThis.Headers = class {};"
        "globalThis.crypto = { getRandomValues(a) { a[0] = Math.floor(Math.random() * 4294967296); return a; } };");
    // A script that only installs things ends with an undefined completion value, so a load error
    // shows up here as "exception: ..." instead.
    EXPECT_EQ(evaluate(scripts->for_webview("main", "main")), "undefined");
    EXPECT_EQ(evaluate("typeof window.__NORVEK_BRIDGE__.invoke"), "function");
    EXPECT_EQ(evaluate("typeof window.__NORVEK_BRIDGE__.ipc"), "function");
    EXPECT_EQ(evaluate("typeof window.ipc.postMessage"), "function");
    EXPECT_EQ(evaluate("Object.isFrozen(window.ipc)"), "true");
    EXPECT_EQ(evaluate("window.__NORVEK_SHELL__"), "true");
    EXPECT_EQ(evaluate("JSON.stringify(window.__NORVEK_BRIDGE__.metadata)"),
              R"({"currentWindow":{"label":"main"},"currentWebview":{"label":"main"}})");
    EXPECT_EQ(evaluate("window.__NORVEK_BRIDGE__.convertFileSrc('/a b/c.png')"), "asset://localhost/%2Fa%20b%2Fc.png");
    EXPECT_EQ(evaluate("window.__NORVEK_BRIDGE__.convertFileSrc('x', 'norvek')"), "norvek://localhost/x");
    // Every member and the flag stay as the shell made them.
    for (const char* member : {"invoke", "ipc", "postMessage", "runCallback", "transformCallback", "unregisterCallback",
                               "callbacks", "convertFileSrc", "metadata", "plugins"}) {
        SCOPED_TRACE(member);
        const std::string path = std::string("window.__NORVEK_BRIDGE__.") + member;
        // In strict mode, writing a read-only property throws, and the try swallows that. The next
        // two checks confirm the value did not change and that the property is non-writable.
        evaluate("'use strict'; try { " + path + " = 1; } catch (e) {}");
        EXPECT_NE(evaluate("String(" + path + ")"), "1");
        EXPECT_EQ(evaluate("Object.getOwnPropertyDescriptor(window.__NORVEK_BRIDGE__, '" + std::string(member) +
                           "').writable"),
                  "false");
    }
    // This write runs in sloppy mode, where it either fails silently or throws. Either way, the
    // flag and the bridge object must both survive.
    evaluate("try { window.__NORVEK_SHELL__ = false; } catch (e) {}");
    EXPECT_EQ(evaluate("window.__NORVEK_SHELL__"), "true");
    evaluate("try { window.__NORVEK_BRIDGE__ = {}; } catch (e) {}");
    EXPECT_EQ(evaluate("typeof window.__NORVEK_BRIDGE__.invoke"), "function");
    // The key is not a property anywhere on the bridge object.
    EXPECT_EQ(
        evaluate("JSON.stringify(Object.getOwnPropertyNames(window.__NORVEK_BRIDGE__).sort())"),
        R"(["callbacks","convertFileSrc","invoke","ipc","metadata","plugins","postMessage","runCallback","transformCallback","unregisterCallback"])");

    // One-shot callbacks remove themselves; unknown ids only warn.
    evaluate("globalThis.warned = []; globalThis.console = { warn(...m) { warned.push(m.join(' ')); } };"
             "globalThis.seen = [];"
             "globalThis.id = window.__NORVEK_BRIDGE__.transformCallback((v) => seen.push(v), true);");
    // The callback was registered as one-shot, so the second run finds no id: seen keeps only
    // "first", and console.warn is called exactly once with the not-found message.
    evaluate("window.__NORVEK_BRIDGE__.runCallback(id, 'first'); window.__NORVEK_BRIDGE__.runCallback(id, 'again');");
    EXPECT_EQ(evaluate("JSON.stringify(seen)"), R"(["first"])");
    EXPECT_EQ(evaluate("warned.length"), "1");
    EXPECT_NE(evaluate("warned[0]").find("Couldn't find callback id"), std::string::npos);
    g_object_unref(context);
}

} // namespace
