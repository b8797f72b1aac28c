"""Who may call what through the page bridge, as a page meets it: the dashboard is
refused the service commands its access table does not grant; a top-level page of
another origin gets no "plugin:" command but still the application's own ones; a
frame of another origin inside the dashboard gets no bridge, cannot use the
message handler without the key, and a request with a wrong key gets no answer
at all, only one line on standard error."""

import json
import unittest

from harness import DesktopCase, PageServer, wait_until

# A second loopback address on the same port: another origin, the way another
# site would be.
REMOTE_HOST = "127.0.0.2"
WRONG_KEY_LINE = "wrong invoke key"


class BridgeAccessTest(DesktopCase):
    remote = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            port = cls.pages.port
            cls.remote = PageServer(REMOTE_HOST, port).start()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.remote is not None:
            cls.remote.stop()
            cls.remote = None
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.remote.clear_routes()

    def start_dashboard(self):
        since = self.pages.mark()
        program = self.start_norvek()
        self.wait_loaded(program, since=since)
        self.pages.load_bridge_helpers()
        return program

    def wrong_key_lines(self, program):
        return program.stderr().count(WRONG_KEY_LINE)

    def test_the_dashboard_is_refused_what_its_table_does_not_grant(self):
        self.start_dashboard()
        outcomes = self.pages.eval_in_page("""
            const bridge = window.__NORVEK_BRIDGE__;
            const calls = ["plugin:window|close", "plugin:window|set_title", "plugin:app|app_hide", "plugin:log|log",
                           "plugin:nosuch|thing", "plugin:window", "plugin:window|title", "nope"];
            const out = {};
            for (const command of calls) {
              out[command] = await bridgeTest.settle(bridge.invoke(command, {title: "x"}));
            }
            return out;
        """)
        refused = lambda command: {"ok": False, "error": f"Command {command} not allowed by ACL"}
        self.assertEqual(outcomes, {
            "plugin:window|close": refused("plugin:window|close"),
            "plugin:window|set_title": refused("plugin:window|set_title"),
            "plugin:app|app_hide": refused("plugin:app|app_hide"),
            "plugin:log|log": refused("plugin:log|log"),
            "plugin:nosuch|thing": refused("plugin:nosuch|thing"),
            "plugin:window": refused("plugin:window"),
            "plugin:window|title": {"ok": True, "value": "Norvek"},
            "nope": {"ok": False, "error": "Command nope not found"},
        })

    def test_a_page_of_another_origin_gets_only_the_applications_own_commands(self):
        self.start_dashboard()
        since = self.remote.mark()
        # Navigate after the eval's answer has gone out.
        self.pages.eval_in_page(f"setTimeout(() => {{ location.href = {json.dumps(self.remote.url('/'))}; }}, 100); true")
        load = self.remote.wait_report({"kind": "load", "page": "index"}, since=since, timeout=30)
        self.assertEqual(load["href"], self.remote.url("/"))
        self.remote.load_bridge_helpers()
        outcomes = self.remote.eval_in_page("""
            const bridge = window.__NORVEK_BRIDGE__;
            const out = {shell: window.__NORVEK_SHELL__};
            for (const [command, payload] of [["plugin:app|name"], ["plugin:window|title"],
                                              ["plugin:notification|notify", {options: {title: "t"}}],
                                              ["test_echo", {a: 1}], ["get_app_icon"], ["nope"]]) {
              out[command] = await bridgeTest.settle(bridge.invoke(command, payload));
            }
            return out;
        """)
        refused = lambda command: {"ok": False, "error": f"Command {command} not allowed by ACL"}
        self.assertEqual(outcomes, {
            "shell": True,
            "plugin:app|name": refused("plugin:app|name"),
            "plugin:window|title": refused("plugin:window|title"),
            # Plain http on another host: not even the notification commands.
            "plugin:notification|notify": refused("plugin:notification|notify"),
            "test_echo": {"ok": True, "value": {"a": 1}},
            "get_app_icon": {"ok": True, "value": "default"},
            "nope": {"ok": False, "error": "Command nope not found"},
        })

    def test_a_frame_of_another_origin_cannot_reach_the_shell(self):
        program = self.start_dashboard()
        # The dashboard registers two callbacks and watches them, and records what the
        # shell writes to its console.
        ids = self.pages.eval_in_page("""
            window.frameReplies = [];
            window.consoleErrors = [];
            const realError = console.error.bind(console);
            console.error = (...parts) => { consoleErrors.push(parts.join(" ")); realError(...parts); };
            const bridge = window.__NORVEK_BRIDGE__;
            return [bridge.transformCallback((v) => frameReplies.push(["ok", v])),
                    bridge.transformCallback((v) => frameReplies.push(["error", v]))];
        """)
        since = self.remote.mark()
        frame_url = self.remote.url("/") + "?frame"
        self.pages.eval_in_page(f"""
            const frame = document.createElement("iframe");
            frame.src = {json.dumps(frame_url)};
            document.body.append(frame);
            return true;
        """)
        self.remote.wait_report({"kind": "load", "page": "index"}, since=since, timeout=30)
        self.remote.load_bridge_helpers()
        seen = self.remote.eval_in_page(f"""
            const [callback, error] = {json.dumps(ids)};
            const seen = {{
              bridge: typeof window.__NORVEK_BRIDGE__,
              shell: typeof window.__NORVEK_SHELL__,
              ipc: typeof window.ipc,
              handler: typeof window.webkit.messageHandlers.ipc,
            }};
            const post = (envelope) => window.webkit.messageHandlers.ipc.postMessage(JSON.stringify(envelope));
            // Without the key member the envelope does not parse; with a guessed key it is dropped.
            post({{cmd: "test_echo", callback, error, payload: {{from: "frame"}}, options: {{}}}});
            post({{cmd: "test_echo", callback, error, payload: {{from: "frame"}}, options: {{}},
                   invokeKey: "00000000000000000000"}});
            const headers = {{"Content-Type": "application/json", "Norvek-Callback": String(callback),
                              "Norvek-Error": String(error)}};
            seen.noKey = await bridgeTest.rawRequest("test_echo", {{method: "POST", headers, body: "{{}}"}});
            seen.guessedKey = await bridgeTest.settle(bridgeTest.rawRequest("test_echo", {{method: "POST",
                headers: Object.assign({{"Norvek-Invoke-Key": "00000000000000000000"}}, headers), body: "{{}}"}}), 1500);
            return seen;
        """)
        self.assertEqual(seen["bridge"], "undefined")
        self.assertEqual(seen["shell"], "undefined")
        self.assertEqual(seen["ipc"], "undefined")
        self.assertEqual(seen["handler"], "object", "the message handler is visible in every frame")
        self.assertEqual(seen["noKey"], {"status": 500, "marker": None, "contentType": "text/plain",
                                         "body": "missing Norvek-Invoke-Key header"})
        self.assertEqual(seen["guessedKey"], {"pending": True})

        # Two dropped requests (the guessed key on each transport), and nothing reached
        # the dashboard's callbacks.
        wait_until(lambda: self.wrong_key_lines(program) == 2, timeout=10,
                   message="two wrong-key lines on standard error")
        state = self.pages.eval_in_page("({replies: window.frameReplies, errors: window.consoleErrors})")
        self.assertEqual(state["replies"], [])
        self.assertEqual(len(state["errors"]), 1, state["errors"])
        self.assertIn("missing field `invokeKey`", state["errors"][0])
        self.assertEqual(self.wrong_key_lines(program), 2)

    def test_a_wrong_key_gets_no_reply_and_one_line_on_standard_error(self):
        program = self.start_dashboard()
        for transport in ("scheme", "message"):
            with self.subTest(transport=transport):
                before = self.wrong_key_lines(program)
                outcome = self.pages.eval_in_page(f"""
                    const bridge = window.__NORVEK_BRIDGE__;
                    const key = await bridge.invoke("test_invoke_key");
                    const wrong = (key[0] === "a" ? "b" : "a") + key.slice(1);
                    let replied = null;
                    const callback = bridge.transformCallback((v) => {{ replied = ["ok", v]; }}, true);
                    const error = bridge.transformCallback((v) => {{ replied = ["error", v]; }}, true);
                    let request = null;
                    if ({json.dumps(transport)} === "scheme") {{
                      request = bridgeTest.settle(bridgeTest.rawRequest("test_echo", {{method: "POST",
                        headers: {{"Content-Type": "application/json", "Norvek-Invoke-Key": wrong,
                                   "Norvek-Callback": String(callback), "Norvek-Error": String(error)}},
                        body: "{{}}"}}), 1500);
                    }} else {{
                      window.ipc.postMessage(JSON.stringify({{cmd: "test_echo", callback, error, payload: {{}},
                                                              options: {{}}, invokeKey: wrong}}));
                    }}
                    await new Promise((resolve) => setTimeout(resolve, 1500));
                    // The same call with the right key is answered: the wrong key was the only fault.
                    const right = await bridgeTest.settle(bridge.invoke("test_echo", {{check: 1}}));
                    return {{replied, request: request && await request, right}};
                """)
                self.assertIsNone(outcome["replied"])
                if transport == "scheme":
                    self.assertEqual(outcome["request"], {"pending": True})
                self.assertEqual(outcome["right"], {"ok": True, "value": {"check": 1}})
                wait_until(lambda: self.wrong_key_lines(program) == before + 1, timeout=10,
                           message="one wrong-key line on standard error")
                self.assertEqual(self.wrong_key_lines(program), before + 1)
                line = [l for l in program.stderr().splitlines() if WRONG_KEY_LINE in l][-1]
                key = self.pages.eval_in_page("window.__NORVEK_BRIDGE__.invoke('test_invoke_key')")
                self.assertNotIn(key, line)
                self.assertNotIn(key[1:], line)

        # The unanswered request is still held when the program ends in order.
        item = self.tray.wait_for_item(pid=program.pid)
        self.assertEqual(self.quit_via_tray(program, item), 0)


if __name__ == "__main__":
    unittest.main()
