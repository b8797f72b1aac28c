"""Desktop notifications from the dashboard: the page's Web Notifications calls
become Notify calls on the session bus, seen by a monitor on the private bus
and shown by a real notification server (dunst); permission queries answer
"granted"; the delivery never holds up or breaks the page, with no server or
with one that never answers."""

import json
import os
import subprocess
import sys
import unittest
import uuid

from harness import DesktopCase, Response, wait_until
from harness.notifications import NotifyMonitor

PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages", "notifications.html")

# The granted notification commands that this platform does not implement.
UNIMPLEMENTED = (
    "batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
    "list_channels", "permission_state", "register_action_types", "register_listener", "remove_active", "show",
)

# A notification server that takes every Notify call and never answers it.
SILENT_SERVER = r"""
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

XML = '''<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method></interface></node>'''
held = []

def on_call(connection, sender, path, interface, method, parameters, invocation):
    held.append(invocation)
    print("held", method, flush=True)

connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
connection.register_object("/org/freedesktop/Notifications", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0],
                           on_call, None, None)
Gio.bus_own_name_on_connection(connection, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                               lambda *args: print("owned", flush=True), None)
GLib.MainLoop().run()
"""


class NotificationCase(DesktopCase):
    """The dashboard is pages/notifications.html; every Notify call on the bus is recorded."""
    with_tray_host = False

    def setUp(self):
        super().setUp()
        with open(PAGE, "rb") as source:
            self.pages.add_route("/", Response(source.read(), headers={"Cache-Control": "no-store"}))
        self.monitor = NotifyMonitor(self.session.bus_address).start()
        self.addCleanup(self.monitor.stop)
        self.app_name = os.path.basename(self.binary)

    def start_dashboard(self):
        since = self.pages.mark()
        program = self.start_norvek()
        load = self.pages.wait_report({"kind": "load", "page": "notifications"}, since=since, timeout=30)
        return program, load

    def page(self, script, timeout=20.0):
        return self.pages.eval_in_page(script, page="notifications", timeout=timeout)

    def invoke(self, command, args=None, timeout=20.0):
        """{"ok": value} or {"error": value}, as the page's promise settled."""
        call = f"window.__NORVEK_BRIDGE__.invoke({json.dumps(command)}, {json.dumps(args or {})})"
        return self.page(f"{call}.then((value) => ({{ ok: value }}), (error) => ({{ error: error }}))",
                         timeout=timeout)

    def assert_calls_since(self, since, summaries):
        """The Notify calls after `since` are exactly these, in order: a marker
        notification sent last shows that nothing else is still on its way."""
        marker = f"marker {uuid.uuid4().hex[:8]}"
        self.page(f"new Notification({json.dumps(marker)}) && null")
        self.monitor.wait_for(lambda call: call.summary == marker, since=since)
        self.assertEqual([call.summary for call in self.monitor.calls(since)], list(summaries) + [marker])

    def notify_values(self, call):
        return (call.signature, call.app_name, call.replaces_id, call.app_icon, call.summary, call.body,
                call.actions, call.hints, call.expire_timeout)


class NotificationsTest(NotificationCase):
    with_notifications = True

    def displayed(self):
        return int(self.session.run(["dunstctl", "count", "displayed"]).strip() or 0)

    def test_constructing_a_notification_makes_one_notify_call(self):
        program, _ = self.start_dashboard()
        since = self.monitor.mark()
        seen = self.page("""
            const options = { body: "All green" };
            const made = new Notification("Build finished", options);
            return { type: typeof made, own: Object.getOwnPropertyNames(made), close: typeof made.close,
                     options: options, frozen: Object.isFrozen(options) };
        """)
        # The object the page gets back is empty: no members, no events.
        self.assertEqual(seen, {"type": "object", "own": [], "close": "undefined",
                                "options": {"body": "All green", "title": "Build finished"}, "frozen": True})

        call = self.monitor.wait_for(lambda c: c.summary == "Build finished", since=since)
        self.assertEqual(self.notify_values(call),
                         ("susssasa{sv}i", self.app_name, 0, self.app_name, "Build finished", "All green", [], {}, -1))
        wait_until(lambda: self.displayed() >= 1, timeout=10, message="dunst to show the notification")

        # Called without `new` it sends the same and returns nothing; a title
        # in the options is overwritten by the first argument.
        plain = self.page("""
            const options = { title: "not this", body: "plain" };
            return { result: Notification("Plain call", options) === undefined, title: options.title };
        """)
        self.assertEqual(plain, {"result": True, "title": "Plain call"})
        call = self.monitor.wait_for(lambda c: c.summary == "Plain call", since=since)
        self.assertEqual(call.body, "plain")
        self.assert_calls_since(since, ["Build finished", "Plain call"])
        self.assertTrue(program.running())

    def test_empty_options_show_the_product_name(self):
        self.start_dashboard()
        since = self.monitor.mark()
        self.assertEqual(self.invoke("plugin:notification|notify", {"options": {}}), {"ok": None})
        call = self.monitor.wait_for(since=since)
        self.assertEqual(self.notify_values(call),
                         ("susssasa{sv}i", self.app_name, 0, self.app_name, "Norvek", "", [], {}, -1))
        self.assert_calls_since(since, ["Norvek"])

    def test_icon_and_sound_pass_through(self):
        self.start_dashboard()
        since = self.monitor.mark()
        options = {"title": "With sound", "icon": "dialog-warning", "sound": "message-new-instant"}
        self.assertEqual(self.invoke("plugin:notification|notify", {"options": options}), {"ok": None})
        call = self.monitor.wait_for(lambda c: c.summary == "With sound", since=since)
        self.assertEqual(call.app_icon, "dialog-warning")
        self.assertEqual(call.app_name, self.app_name)
        self.assertEqual(call.hints, {"sound-name": {"type": "s", "data": "message-new-instant"}})

    def test_a_refused_record_shows_nothing(self):
        self.start_dashboard()
        since = self.monitor.mark()
        expected = "invalid args `options` for command `notify`: invalid type: integer `5`, expected a string"
        self.assertEqual(self.invoke("plugin:notification|notify", {"options": {"title": 5}}), {"error": expected})
        self.assertEqual(self.invoke("plugin:notification|notify", {}),
                         {"error": "invalid args `options` for command `notify`: "
                                   "command notify missing required key options"})
        self.assertEqual(self.invoke("plugin:notification|notify", {"options": {"attachments": [{"id": "a"}]}}),
                         {"error": "invalid args `options` for command `notify`: missing field `url`"})
        # Through the substitute the refusal is an unhandled rejection of the page.
        self.page("new Notification(5) && null")
        wait_until(lambda: expected in self.page("window.unhandled"), timeout=10,
                   message="the refusal as an unhandled rejection")
        # A key the record does not define is ignored.
        ignored = {"title": "Unknown key", "colour": "red", "requireInteraction": True}
        self.assertEqual(self.invoke("plugin:notification|notify", {"options": ignored}), {"ok": None})
        self.assert_calls_since(since, ["Unknown key"])

    def test_a_field_given_twice_is_refused_on_both_transports(self):
        """JSON keeps the last of two equal keys; the record refuses them instead."""
        self.start_dashboard()
        since = self.monitor.mark()
        result = self.page("""
            const bridge = window.__NORVEK_BRIDGE__;
            const key = await bridge.invoke("test_invoke_key");
            const body = '{"options":{"title":"first","body":"x","title":"second"}}';
            const response = await fetch("ipc://localhost/" + encodeURIComponent("plugin:notification|notify"), {
              method: "POST", body,
              headers: {"Content-Type": "application/json", "Norvek-Invoke-Key": key,
                        "Norvek-Callback": "1", "Norvek-Error": "2"},
            });
            const scheme = {marker: response.headers.get("Norvek-Response"), body: await response.json()};
            const message = await new Promise((resolve) => {
              const callback = bridge.transformCallback((value) => resolve({ok: value}), true);
              const error = bridge.transformCallback((value) => resolve({error: value}), true);
              window.ipc.postMessage('{"cmd":"plugin:notification|notify","callback":' + callback +
                ',"error":' + error + ',"payload":' + body + ',"options":{},"invokeKey":' + JSON.stringify(key) + '}');
            });
            return {scheme, message};
        """)
        expected = "invalid args `options` for command `notify`: duplicate field `title`"
        self.assertEqual(result["scheme"], {"marker": "error", "body": expected})
        self.assertEqual(result["message"], {"error": expected})
        self.assert_calls_since(since, [])

    def test_permission_goes_from_default_to_granted(self):
        _, load = self.start_dashboard()
        self.assertEqual(load["seenAtStart"], {"permission": "default", "type": "function", "native": False})
        wait_until(lambda: self.page("Notification.permission") == "granted", timeout=10,
                   message='Notification.permission to become "granted"')
        self.assertEqual(self.page("Notification.requestPermission()"), "granted")
        self.assertEqual(self.invoke("plugin:notification|request_permission"), {"ok": "granted"})
        self.assertEqual(self.invoke("plugin:notification|is_permission_granted", {"ignored": 1}), {"ok": True})

        attempts = self.page("""
            const outcome = (assign) => {
              try { assign(); return "no error"; } catch (error) { return error.constructor.name + ": " + error.message; }
            };
            return {
              strict: outcome(function () { "use strict"; Notification.permission = "denied"; }),
              sloppy: outcome(new Function('Notification.permission = "denied";')),
              after: Notification.permission,
              enumerable: Object.getOwnPropertyDescriptor(Notification, "permission").enumerable,
              listed: Object.keys(Notification).includes("permission"),
            };
        """)
        self.assertEqual(attempts, {"strict": "Error: Readonly property", "sloppy": "Error: Readonly property",
                                    "after": "granted", "enumerable": True, "listed": True})

    def test_unimplemented_commands_are_not_found(self):
        self.start_dashboard()
        results = self.page(f"""
            return Promise.all({json.dumps(UNIMPLEMENTED)}.map((name) =>
              window.__NORVEK_BRIDGE__.invoke("plugin:notification|" + name, {{}})
                .then((value) => ({{ ok: value }}), (error) => ({{ error: error }}))));
        """)
        self.assertEqual(results, [{"error": f"Command {name} not found"} for name in UNIMPLEMENTED])


class WithoutNotificationServerTest(NotificationCase):
    with_notifications = False

    def test_notify_still_replies_null(self):
        program, _ = self.start_dashboard()
        since = self.monitor.mark()
        self.assertEqual(self.invoke("plugin:notification|notify", {"options": {"title": "Nobody listens"}}),
                         {"ok": None})
        self.page('new Notification("Nobody listens either") && null')
        # Both calls went out and found no server; the page saw no error.
        self.monitor.wait_for(lambda c: c.summary == "Nobody listens either", since=since)
        self.assertEqual([c.summary for c in self.monitor.calls(since)], ["Nobody listens", "Nobody listens either"])
        self.assertEqual(self.page("window.unhandled"), [])
        self.assertEqual(self.page("Notification.permission"), "granted")
        self.assertTrue(program.running())

    def test_a_server_that_never_answers_holds_up_nothing(self):
        server = subprocess.Popen([sys.executable, "-c", SILENT_SERVER], env=self.session.env(),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  start_new_session=True, text=True)
        self.addCleanup(lambda: (server.kill(), server.wait(timeout=10), server.stdout.close()))
        self.assertEqual(server.stdout.readline().strip(), "owned")

        self.start_dashboard()
        since = self.monitor.mark()
        # The bus would give up on the server only after 25 s; the page's
        # replies must not wait for that.
        for title in ("first", "second", "third"):
            self.assertEqual(self.invoke("plugin:notification|notify", {"options": {"title": title}}, timeout=8),
                             {"ok": None})
        self.monitor.wait_for(lambda c: c.summary == "third", since=since)
        self.assertEqual([server.stdout.readline().strip() for _ in range(3)], ["held Notify"] * 3)


if __name__ == "__main__":
    unittest.main()
