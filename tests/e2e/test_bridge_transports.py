"""The page bridge's two transports as a dashboard page meets them: the same calls
give the same answers over the "ipc" scheme and over the script-message handler
(forced by a content security policy that blocks the scheme), large replies
arrive whole, the scheme answers malformed requests with its messages, and calls
made before the transport exists wait their turn."""

import json
import os
import unittest

from harness import BLOCK_IPC_SCHEME, DesktopCase, Response, figure

QUOTED = "quote \" ' \\ \u2028 \u2029 </script> \"); globalThis.escaped = 1; (\""


class BridgeTransportsTest(DesktopCase):
    with_tray_host = False

    def start_on(self, transport):
        """Start the program on the test dashboard with the scheme transport available,
        or blocked so that the page half falls back to the message transport."""
        if transport == "message":
            self.pages.set_headers("/", BLOCK_IPC_SCHEME)
        since = self.pages.mark()
        program = self.start_norvek()
        self.wait_loaded(program, since=since)
        self.pages.load_bridge_helpers()
        return program

    def call_all(self, calls):
        """Invoke each [command, payload?] in turn; return their settled outcomes."""
        return self.pages.eval_in_page(f"""
            const bridge = window.__NORVEK_BRIDGE__;
            const outcomes = [];
            for (const call of {json.dumps(calls)}) {{
              outcomes.push(await bridgeTest.settle(bridge.invoke(...call)));
            }}
            return outcomes;
        """)

    def test_calls_answer_alike_on_both_transports(self):
        calls = [
            ["test_echo", {"text": QUOTED, "list": [1, 2.5, None, True, "\u00e9\U0001F600"], "nested": {"a": {}}}],
            ["get_app_icon"],
            ["plugin:app|name"],
            ["plugin:app|version"],
            ["plugin:app|identifier"],
            ["plugin:app|shell_version"],
            ["plugin:app|bundle_type"],
            ["plugin:window|title"],
            ["plugin:window|is_visible"],
            ["plugin:window|inner_size"],
            ["plugin:path|join", {"paths": ["/a", "b", "../c"]}],
            ["plugin:path|basename", {"path": "/x/y.txt", "ext": ".txt"}],
            ["nope"],
            ["plugin:window|close"],
            ["plugin:event|listen", {"event": "x", "handler": 1}],
            ["set_app_icon", {"other": 1}],
        ]
        expected = [
            {"ok": True, "value": calls[0][1]},
            {"ok": True, "value": "default"},
            {"ok": True, "value": "Norvek"},
            {"ok": True, "value": "1.0.0"},
            {"ok": True, "value": "com.norvek.app"},
            {"ok": True, "value": "1.0.0"},
            {"ok": True, "value": None},
            {"ok": True, "value": "Norvek"},
            {"ok": True, "value": True},
            {"ok": True, "value": {"width": 1200, "height": 800}},
            {"ok": True, "value": "/a/c"},
            {"ok": True, "value": "y"},
            {"ok": False, "error": "Command nope not found"},
            {"ok": False, "error": "Command plugin:window|close not allowed by ACL"},
            {"ok": False, "error": "Command listen not found"},
            {"ok": False, "error": "invalid args `name` for command `set_app_icon`: "
                                   "command set_app_icon missing required key name"},
        ]
        for transport in ("scheme", "message"):
            with self.subTest(transport=transport):
                program = self.start_on(transport)
                envelopes = "window.seenEnvelopes = bridgeTest.captureEnvelopes(); true"
                self.pages.eval_in_page(envelopes)
                outcomes = self.call_all(calls)
                for call, outcome, wanted in zip(calls, outcomes, expected):
                    self.assertEqual(outcome, wanted, f"{call[0]} over the {transport} transport")
                self.assertFalse(self.pages.eval_in_page("Boolean(globalThis.escaped)"))

                posted = self.pages.eval_in_page("window.seenEnvelopes.map((text) => JSON.parse(text))"
                                                 ".map((e) => ({cmd: e.cmd, options: e.options, "
                                                 "hasKey: typeof e.invokeKey === 'string' && e.invokeKey.length === 20}))")
                if transport == "scheme":
                    self.assertEqual(posted, [], "a call went over the message transport")
                else:
                    self.assertEqual([p["cmd"] for p in posted], [c[0] for c in calls])
                    for envelope in posted:
                        self.assertIs(envelope["options"]["customProtocolIpcBlocked"], True)
                        self.assertTrue(envelope["hasKey"])
                program.kill()

    def test_an_array_payload_is_bytes_on_the_scheme_and_json_on_messages(self):
        details = {
            "scheme": "command set_app_icon expected a value for key name but the IPC call used a bytes payload",
            "message": "command set_app_icon missing required key name",
        }
        for transport, detail in details.items():
            with self.subTest(transport=transport):
                program = self.start_on(transport)
                outcome = self.call_all([["set_app_icon", ["terminal"]]])[0]
                self.assertEqual(outcome, {"ok": False,
                                           "error": f"invalid args `name` for command `set_app_icon`: {detail}"})
                program.kill()

    def test_large_replies_arrive_whole_on_both_transports(self):
        script = """
            const bridge = window.__NORVEK_BRIDGE__;
            const started = performance.now();
            const json = await bridge.invoke("test_blob", {size: 20000, kind: "json"});
            const bytes = await bridge.invoke("test_blob", {size: 100000, kind: "bytes"});
            const small = await bridge.invoke("test_blob", {size: 100, kind: "bytes"});
            return {
              json: bridgeTest.checkJson(json, 20000),
              bytes: bridgeTest.checkBytes(bytes, 100000),
              small: bridgeTest.checkBytes(small, 100),
              kept: await bridge.invoke("test_channel_count"),
              ms: performance.now() - started,
            };
        """
        # Without the scheme, bytes are evaluated as an array of their numbers.
        byte_kind = {"scheme": "ArrayBuffer", "message": "Array"}
        for transport in ("scheme", "message"):
            with self.subTest(transport=transport):
                program = self.start_on(transport)
                result = self.pages.eval_in_page(script)
                figure(f"20 kB JSON + 100 kB bytes over the {transport} transport (ms)", f"{result['ms']:.0f}")
                self.assertEqual(result["json"], {"kind": "object", "textLength": 20000, "intact": True})
                self.assertEqual(result["bytes"], {"kind": byte_kind[transport], "length": 100000, "intact": True})
                self.assertEqual(result["small"], {"kind": byte_kind[transport], "length": 100, "intact": True})
                self.assertEqual(result["kept"], 0)
                program.kill()

    def test_message_replies_take_the_channel_when_the_scheme_works(self):
        """An envelope that says the scheme is not blocked gets its large replies through
        the channel: kept by the shell and fetched by the page over the scheme."""
        self.start_on("scheme")
        result = self.pages.eval_in_page("""
            const bridge = window.__NORVEK_BRIDGE__;
            const key = await bridge.invoke("test_invoke_key");
            const fetched = [];
            const realFetch = window.fetch;
            window.fetch = (url, init) => { fetched.push(decodeURIComponent(String(url))); return realFetch(url, init); };
            function post(cmd, payload) {
              return new Promise((resolve, reject) => {
                const callback = bridge.transformCallback(resolve, true);
                const error = bridge.transformCallback(reject, true);
                window.ipc.postMessage(JSON.stringify({cmd, callback, error, payload, options: {}, invokeKey: key}));
              });
            }
            const out = {};
            out.json = bridgeTest.checkJson(await post("test_blob", {size: 20000, kind: "json"}), 20000);
            out.smallJson = bridgeTest.checkJson(await post("test_blob", {size: 8191, kind: "json"}), 8191);
            out.bytes = bridgeTest.checkBytes(await post("test_blob", {size: 100000, kind: "bytes"}), 100000);
            out.smallBytes = bridgeTest.checkBytes(await post("test_blob", {size: 1023, kind: "bytes"}), 1023);
            out.fetchedWhileRunning = fetched.slice();
            window.fetch = realFetch;
            out.kept = await bridge.invoke("test_channel_count");
            return out;
        """)
        self.assertEqual(result["json"], {"kind": "object", "textLength": 20000, "intact": True})
        self.assertEqual(result["smallJson"], {"kind": "object", "textLength": 8191, "intact": True})
        self.assertEqual(result["bytes"], {"kind": "ArrayBuffer", "length": 100000, "intact": True})
        self.assertEqual(result["smallBytes"], {"kind": "ArrayBuffer", "length": 1023, "intact": True})
        # Only the two large replies were fetched through the channel.
        self.assertEqual(result["fetchedWhileRunning"], ["ipc://localhost/plugin:channel|fetch"] * 2)
        self.assertEqual(result["kept"], 0)

    def test_scheme_requests_are_checked_before_they_are_dispatched(self):
        self.start_on("scheme")
        result = self.pages.eval_in_page("""
            const bridge = window.__NORVEK_BRIDGE__;
            const key = await bridge.invoke("test_invoke_key");
            const headers = (extra) => Object.assign({"Norvek-Invoke-Key": key, "Norvek-Callback": "1",
                                                      "Norvek-Error": "2", "Content-Type": "application/json"}, extra);
            const raw = bridgeTest.rawRequest;
            return {
              get: await raw("test_echo", {method: "GET"}),
              put: await raw("test_echo", {method: "PUT", headers: headers({}), body: "{}"}),
              textPlain: await raw("test_echo", {method: "POST", headers: headers({"Content-Type": "text/plain"}),
                                                 body: "hello"}),
              emptyJson: await raw("test_echo", {method: "POST", headers: headers({})}),
              badJson: await raw("test_echo", {method: "POST", headers: headers({}), body: "{\\"a\\":"}),
              bigCallback: await raw("test_echo", {method: "POST", headers: headers({"Norvek-Callback": "4294967296"}),
                                                   body: "{}"}),
              noKey: await raw("test_echo", {method: "POST", headers: {"Content-Type": "application/json",
                                                                        "Norvek-Callback": "1", "Norvek-Error": "2"},
                                             body: "{}"}),
              badType: await raw("test_echo", {method: "POST", headers: headers({"Content-Type": "no type"}), body: ""}),
              bytes: await raw("test_echo", {method: "POST", headers: headers({"Content-Type": "application/octet-stream"}),
                                             body: new Uint8Array([104, 105])}),
              encodedName: await raw("plugin:app|name", {method: "POST", headers: headers({}), body: "{}"}),
            };
        """)

        def text(status, body, marker=None, content_type="text/plain"):
            return {"status": status, "marker": marker, "contentType": content_type, "body": body}

        self.assertEqual(result["get"], text(405, "only POST and OPTIONS are allowed"))
        self.assertEqual(result["put"], text(405, "only POST and OPTIONS are allowed"))
        self.assertEqual(result["textPlain"], text(500, "content type text/plain is not implemented"))
        self.assertEqual(result["emptyJson"], text(200, "{}", "ok", "application/json"))
        self.assertEqual(result["bigCallback"], text(500, "Norvek-Callback header value must be a numeric string"))
        self.assertEqual(result["noKey"], text(500, "missing Norvek-Invoke-Key header"))
        self.assertEqual(result["badType"], text(500, "unknown content type"))
        self.assertEqual(result["bytes"], text(200, "hi", "ok", "application/octet-stream"))
        self.assertEqual(result["encodedName"], text(200, '"Norvek"', "ok", "application/json"))
        self.assertEqual(result["badJson"]["status"], 500)
        self.assertIn("parse error", result["badJson"]["body"])

    def test_blobs_and_files_travel_as_bytes(self):
        for transport in ("scheme", "message"):
            with self.subTest(transport=transport):
                program = self.start_on(transport)
                outcomes = self.pages.eval_in_page("""
                    const bridge = window.__NORVEK_BRIDGE__;
                    const data = new Uint8Array([0, 1, 2, 253, 254, 255]);
                    return [
                      await bridgeTest.settle(bridge.invoke("test_echo", new Blob([data]))),
                      await bridgeTest.settle(bridge.invoke("test_echo", new File([data], "f.bin"))),
                      await bridgeTest.settle(bridge.invoke("test_echo", data.buffer)),
                    ];
                """)
                # Over the scheme the bytes are the body and come back as bytes; over
                # messages they travel as JSON numbers and come back as such.
                if transport == "scheme":
                    wanted = {"ok": True, "value": {"arrayBuffer": [0, 1, 2, 253, 254, 255]}}
                else:
                    wanted = {"ok": True, "value": [0, 1, 2, 253, 254, 255]}
                self.assertEqual(outcomes, [wanted] * 3)
                program.kill()

    def test_calls_made_before_the_transport_exists_run_in_order(self):
        """The bridge's core script alone (as served to a same-origin frame, where the
        shell injects nothing) queues calls until `ipc` appears, runs them in order,
        and then stops its timer."""
        with open(self.source_path("bridge", "page", "core.js"), encoding="utf-8") as source:
            core = source.read()
        for name in ("WINDOW_LABEL", "WEBVIEW_LABEL", "PLATFORM"):
            core = core.replace(f'"@{name}@"', json.dumps("test"))
        self.pages.add_route("/bridge/core-only.js", Response(core.encode(), content_type="text/javascript"))
        self.pages.add_page("/bridge/queue-frame.html", """<!doctype html>
<script>
  window.timers = { started: 0, active: new Set() };
  const setIntervalBefore = window.setInterval.bind(window);
  const clearIntervalBefore = window.clearInterval.bind(window);
  window.setInterval = (fn, ms) => {
    const id = setIntervalBefore(fn, ms);
    timers.started += 1;
    timers.active.add(id);
    return id;
  };
  window.clearInterval = (id) => { timers.active.delete(id); clearIntervalBefore(id); };
</script>
<script src="/bridge/core-only.js"></script>
<script>
  window.hadBridgeBefore = typeof window.__NORVEK_SHELL__;
  const bridge = window.__NORVEK_BRIDGE__;
  window.sent = [];
  window.results = [];
  for (const name of ["first", "second", "third"]) {
    bridge.invoke(name, { name }).then((value) => results.push(value));
  }
</script>""")
        self.start_on("scheme")
        result = self.pages.eval_in_page("""
            const frame = document.createElement("iframe");
            frame.src = "/bridge/queue-frame.html";
            await new Promise((resolve) => { frame.onload = resolve; document.body.append(frame); });
            const inner = frame.contentWindow;
            const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
            await sleep(200);
            const before = { sent: inner.sent.length, activeTimers: inner.timers.active.size };
            Object.defineProperty(inner.__NORVEK_BRIDGE__, "ipc", { value: (message) => {
              inner.sent.push(message.cmd);
              inner.__NORVEK_BRIDGE__.runCallback(message.callback, message.cmd + " done");
            }});
            await sleep(200);
            const drained = { sent: inner.sent.slice(), results: inner.results.slice(),
                              activeTimers: inner.timers.active.size, started: inner.timers.started };
            inner.__NORVEK_BRIDGE__.invoke("fourth");
            return { before, drained, afterDirect: inner.sent.slice(), startedAfter: inner.timers.started };
        """)
        self.assertEqual(result["before"], {"sent": 0, "activeTimers": 1})
        self.assertEqual(result["drained"], {"sent": ["first", "second", "third"],
                                             "results": ["first done", "second done", "third done"],
                                             "activeTimers": 0, "started": 1})
        self.assertEqual(result["afterDirect"], ["first", "second", "third", "fourth"])
        self.assertEqual(result["startedAfter"], 1, "a timer was started once the transport existed")


if __name__ == "__main__":
    unittest.main()
