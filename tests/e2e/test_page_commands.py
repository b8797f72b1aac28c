"""The dashboard's own commands, get_app_icon and set_app_icon, on both transports:
the window icon that the desktop sees, the preference file on disk, the replies
the page gets (argument errors included), a configuration directory that cannot
be written, the style that a restart brings back, and the tray picture that
never changes."""

import errno
import json
import os
import subprocess
import unittest

from harness import BLOCK_IPC_SCHEME, DesktopCase, figure
from harness.images import Picture, block_means

TRANSPORTS = ("scheme", "message")

# What a style image becomes on the window: a list of sizes scaled from the
# 512 x 512 picture. The start-up default is one 32 x 32 image.
STYLE_SIZES = [(256, 256), (128, 128), (64, 64), (48, 48), (32, 32), (16, 16)]
START_SIZES = [(32, 32)]

# Largest block-fingerprint difference (0..255 per channel) between a window icon
# and the artwork scaled to the same size by another filter.
SAME_PICTURE = 12

FILE_BYTES = {"terminal": b'{"icon":"terminal"}', "default": b'{"icon":"default"}'}


def invalid_name(detail):
    return f"invalid args `name` for command `set_app_icon`: {detail}"


MISSING = invalid_name("command set_app_icon missing required key name")
BYTES = invalid_name("command set_app_icon expected a value for key name but the IPC call used a bytes payload")


def wrong_type(found):
    return invalid_name(f"invalid type: {found}, expected a string")


# set_app_icon payloads (JavaScript; None: no payload at all) that must be refused
# without any effect, with the reply on the scheme and on the message transport.
# Binary payloads and arrays are the request body on the scheme; as messages they
# travel as JSON arrays, which hold no key.
ENCODED_TERMINAL = "new TextEncoder().encode('{\"name\":\"terminal\"}')"
ARGUMENT_ERRORS = [
    ("no payload", None, MISSING, MISSING),
    ("empty object", "{}", MISSING, MISSING),
    ("other keys only", "{icon: 'terminal', Name: 'terminal'}", MISSING, MISSING),
    ("null payload", "null", MISSING, MISSING),
    ("number", "{name: 5}", wrong_type("integer `5`"), wrong_type("integer `5`")),
    ("fraction", "{name: 1.5}", wrong_type("floating point `1.5`"), wrong_type("floating point `1.5`")),
    ("null", "{name: null}", wrong_type("null"), wrong_type("null")),
    ("boolean", "{name: true}", wrong_type("boolean `true`"), wrong_type("boolean `true`")),
    ("array", "{name: ['terminal']}", wrong_type("sequence"), wrong_type("sequence")),
    ("object", "{name: {name: 'terminal'}}", wrong_type("map"), wrong_type("map")),
    ("ArrayBuffer", f"{ENCODED_TERMINAL}.buffer", BYTES, MISSING),
    ("Uint8Array", ENCODED_TERMINAL, BYTES, MISSING),
    ("array payload", "['terminal']", BYTES, MISSING),
]

# Names that differ from the commands only by case or a trailing blank.
NOT_FOUND = ["Get_app_icon", "get_app_icon ", "GET_APP_ICON", "set_app_icon ", "Set_app_icon"]

# get_app_icon ignores whatever it is given.
GET_PAYLOADS = [None, "{}", "{name: 'terminal', icon: 'terminal'}", "null", f"{ENCODED_TERMINAL}.buffer",
                "['terminal']"]

# Names that select the default style: everything but exactly "terminal".
DEFAULT_NAMES = ["default", "Terminal", "dark", "", " terminal", "terminal "]

# Restarts with one profile: (transport, style the window must show at start,
# style to set before quitting). "default" at start is the 32 x 32 start-up icon.
RESTARTS = [
    ("scheme", "default", "terminal"),
    ("message", "terminal", "default"),
    ("message", "default", "terminal"),
    ("scheme", "terminal", "default"),
    ("scheme", "default", None),
]


def is_grey(image, tolerance=12):
    """The default pictures are white drawings on black: every pixel is a grey."""
    return all(max(abs(((p >> 16) & 0xFF) - ((p >> 8) & 0xFF)), abs(((p >> 8) & 0xFF) - (p & 0xFF))) <= tolerance
               for p in image.pixels)


def fingerprint_distance(a, b):
    return sum(abs(x - y) for ca, cb in zip(a, b) for x, y in zip(ca, cb)) / (3 * len(a))


def file_state(path):
    """Bytes, inode and modification time of a file, or None: a save that did not
    happen leaves all three as they were."""
    try:
        info = os.stat(path)
    except FileNotFoundError:
        return None
    with open(path, "rb") as source:
        return source.read(), info.st_ino, info.st_mtime_ns


class PageCommandsTest(DesktopCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Block fingerprints of both style pictures at every listed size.
        cls.references = {}
        for style in ("terminal", "default"):
            picture = Picture.load(os.path.join(cls.source_dir, "icons", f"style-{style}.png"))
            cls.references[style] = {size: block_means(picture.scaled_icon(size)) for size, _ in STYLE_SIZES}

    # ------------------------------------------------------------ helpers
    def start_on(self, transport, profile):
        """The program on the test dashboard, the page calling over this transport."""
        self.pages.clear_routes()
        if transport == "message":
            self.pages.set_headers("/", BLOCK_IPC_SCHEME)
        program, window, load, item = self.start_ready(profile)
        self.pages.load_bridge_helpers("window.seenEnvelopes = bridgeTest.captureEnvelopes();")
        return program, window, item

    def call(self, calls):
        """Invoke each (command, payload script or None) in turn; their settled outcomes."""
        entries = ", ".join(f"[{json.dumps(command)}, {'null' if payload is None else f'() => ({payload})'}]"
                            for command, payload in calls)
        return self.pages.eval_in_page(f"""
            const bridge = window.__NORVEK_BRIDGE__;
            const outcomes = [];
            for (const [command, payload] of [{entries}]) {{
              const call = payload === null ? bridge.invoke(command) : bridge.invoke(command, payload());
              outcomes.push(await bridgeTest.settle(call));
            }}
            return outcomes;
        """)

    def call_one(self, command, payload=None):
        return self.call([(command, payload)])[0]

    def set_icon(self, name):
        return self.call_one("set_app_icon", f"{{name: {json.dumps(name)}}}")

    def get_icon(self):
        return self.call_one("get_app_icon")

    def envelopes_posted(self):
        return self.pages.eval_in_page("window.seenEnvelopes.length")

    def classify(self, icons):
        """'start' for the single 32 x 32 start-up icon, the style whose picture every
        image of a style list shows, or None; with the differences measured."""
        sizes = [(icon.width, icon.height) for icon in icons]
        if sizes == START_SIZES:
            return ("start" if icons[0].opaque() and is_grey(icons[0]) else None), {}
        if sizes != STYLE_SIZES:
            return None, {}
        differences = {}
        for icon in icons:
            fingerprint = block_means(icon)
            differences[icon.width] = {style: fingerprint_distance(fingerprint, sizes_[icon.width])
                                       for style, sizes_ in self.references.items()}
        for style in ("terminal", "default"):
            if all(d[style] < SAME_PICTURE for d in differences.values()) and all(i.opaque() for i in icons):
                if style == "default" and not all(is_grey(i) for i in icons):
                    continue
                return style, differences
        return None, differences

    def wait_window_shows(self, program, window, wanted, label, report=True):
        """Wait until the window's _NET_WM_ICON shows `wanted` ('start', 'terminal' or
        'default'); return the images. `report` prints the measured differences."""
        seen = {}

        def shows():
            icons = self.desktop.icons(window)
            style, differences = self.classify(icons)
            seen.update(sizes=[(i.width, i.height) for i in icons], style=style, differences=differences)
            return icons if style == wanted else None
        try:
            icons = self.wait_for(program, shows, timeout=10, message=f"the window icon to show {wanted}")
        except AssertionError as error:
            raise AssertionError(f"{label}: window icon is not {wanted}: {seen}") from error
        if report and seen["differences"]:
            figure(f"{label}: window icon difference from the terminal / default picture per size",
                   {size: f"{d['terminal']:.1f} / {d['default']:.1f}" for size, d in seen["differences"].items()})
        elif report:
            figure(f"{label}: window icon sizes", seen["sizes"])
        return icons

    def make_read_only(self, directory):
        """Make the directory unwritable for the program; returns the system's error
        text for a write into it and a function that undoes it. As root (the case's
        own mount namespace) a read-only bind mount, which root cannot write through
        either; otherwise the permission bits."""
        if os.geteuid() == 0:
            for argv in (["mount", "--bind", directory, directory],
                         ["mount", "-o", "remount,bind,ro", directory]):
                result = subprocess.run(argv, capture_output=True, text=True)
                if argv[1] == "--bind" and result.returncode == 0:
                    self.addCleanup(subprocess.run, ["umount", directory], capture_output=True)
                self.assertEqual(result.returncode, 0, f"{' '.join(argv)}: {result.stderr}")
            expected_errno, undo = errno.EROFS, lambda: subprocess.run(["umount", directory], check=True)
            text = "Read-only file system (os error 30)"
        else:
            os.chmod(directory, 0o555)
            self.addCleanup(os.chmod, directory, 0o755)
            expected_errno, undo = errno.EACCES, lambda: os.chmod(directory, 0o755)
            text = "Permission denied (os error 13)"
        # The directory really refuses a new file.
        with self.assertRaises(OSError) as refused:
            open(os.path.join(directory, "probe"), "wb").close()
        self.assertEqual(refused.exception.errno, expected_errno)
        return text, undo

    def tray_picture(self, item):
        properties = self.tray.properties(item)
        path = self.tray.icon_file(item)
        with open(path, "rb") as source:
            return properties.get("IconName"), properties.get("IconThemePath"), path, source.read()

    # -------------------------------------------------------------- cases
    def test_commands_on_both_transports(self):
        """One run per transport, in this order: a fresh profile, set "terminal", the
        names that select "default", argument errors in each state, a read-only
        configuration directory; the tray picture is compared at the end."""
        for transport in TRANSPORTS:
            with self.subTest(transport=transport):
                profile = self.session.new_profile(f"commands-{transport}")
                program, window, item = self.start_on(transport, profile)
                tray_before = self.tray_picture(item)
                start_icons = self.wait_window_shows(program, window, "start", f"{transport}, at start")

                # A fresh profile: the default style, and no file is made by reading it.
                self.check_gets(transport, "default")
                self.assertEqual(self.call([(name, None) for name in NOT_FOUND]),
                                 [{"ok": False, "error": f"Command {name} not found"} for name in NOT_FOUND])
                self.check_argument_errors(transport, window, start_icons, profile.icon_json)
                self.assertIsNone(file_state(profile.icon_json), "a refused or read-only call wrote the file")

                # "terminal", with keys the command does not know beside "name".
                self.assertEqual(self.call_one("set_app_icon", "{name: 'terminal', icon: 'default', extra: [1]}"),
                                 {"ok": True, "value": None})
                terminal_icons = self.wait_window_shows(program, window, "terminal", f"{transport}, terminal")
                self.check_file(profile, "terminal")
                self.check_gets(transport, "terminal")
                self.check_argument_errors(transport, window, terminal_icons, profile.icon_json)

                for name in DEFAULT_NAMES:
                    with self.subTest(name=name):
                        self.assertEqual(self.set_icon("terminal"), {"ok": True, "value": None})
                        self.wait_window_shows(program, window, "terminal", f"{transport}, terminal before {name!r}",
                                               report=False)
                        self.check_file(profile, "terminal")
                        self.assertEqual(self.set_icon(name), {"ok": True, "value": None})
                        self.wait_window_shows(program, window, "default", f"{transport}, set {name!r}")
                        self.check_file(profile, "default")
                        self.assertEqual(self.get_icon(), {"ok": True, "value": "default"})

                self.check_unwritable_directory(transport, program, window, profile)

                self.assertEqual(self.tray_picture(item), tray_before, "set_app_icon changed the tray picture")
                posted = self.envelopes_posted()
                figure(f"messages posted over the message handler ({transport})", posted)
                if transport == "scheme":
                    self.assertEqual(posted, 0, "a call went over the message transport")
                else:
                    self.assertGreater(posted, 0, "no call went over the message transport")
                program.kill()

    def check_gets(self, transport, style):
        """get_app_icon answers the saved style whatever payload comes with it."""
        outcomes = self.call([("get_app_icon", payload) for payload in GET_PAYLOADS])
        for payload, outcome in zip(GET_PAYLOADS, outcomes):
            self.assertEqual(outcome, {"ok": True, "value": style}, f"get_app_icon with {payload} ({transport})")

    def check_argument_errors(self, transport, window, icons_before, path):
        file_before = file_state(path)
        outcomes = self.call([("set_app_icon", payload) for _, payload, _, _ in ARGUMENT_ERRORS])
        for (label, _, scheme, message), outcome in zip(ARGUMENT_ERRORS, outcomes):
            wanted = scheme if transport == "scheme" else message
            self.assertEqual(outcome, {"ok": False, "error": wanted}, f"set_app_icon with {label} ({transport})")
        # A call after them has been answered, so anything they changed has happened.
        self.call_one("get_app_icon")
        self.assertEqual(self.desktop.icons(window), icons_before, "a refused call changed the window icon")
        self.assertEqual(file_state(path), file_before, "a refused call touched the preference file")

    def check_file(self, profile, style):
        with open(profile.icon_json, "rb") as saved:
            self.assertEqual(saved.read(), FILE_BYTES[style])
        # The file is replaced whole: no temporary file is left beside it.
        self.assertEqual(os.listdir(profile.app_config_dir), ["icon.json"])

    def check_unwritable_directory(self, transport, program, window, profile):
        """The window changes, the reply is the system's error text, the file keeps
        the previous style and get_app_icon still answers it."""
        self.assertEqual(self.set_icon("terminal"), {"ok": True, "value": None})
        self.wait_window_shows(program, window, "terminal", f"{transport}, terminal before read-only")
        error_text, undo = self.make_read_only(profile.app_config_dir)
        saved = file_state(profile.icon_json)

        self.assertEqual(self.set_icon("default"), {"ok": False, "error": error_text})
        figure(f"set_app_icon into a read-only directory ({transport})", repr(error_text))
        self.wait_window_shows(program, window, "default", f"{transport}, read-only directory")
        self.assertEqual(file_state(profile.icon_json), saved)
        self.assertEqual(os.listdir(profile.app_config_dir), ["icon.json"])
        self.assertEqual(self.get_icon(), {"ok": True, "value": "terminal"})

        # Once the directory can be written again, the next call saves as usual.
        undo()
        self.assertEqual(self.set_icon("default"), {"ok": True, "value": None})
        self.check_file(profile, "default")
        self.assertEqual(self.get_icon(), {"ok": True, "value": "default"})

    def test_the_saved_style_is_applied_at_the_next_start(self):
        """Quit and start again with the same profile: a saved "terminal" gives the
        terminal list at start, a saved "default" the single 32 x 32 start-up icon,
        not the default-style list."""
        profile = self.session.new_profile("restarts")
        for run, (transport, at_start, to_set) in enumerate(RESTARTS, 1):
            with self.subTest(run=run, transport=transport, at_start=at_start):
                program, window, item = self.start_on(transport, profile)
                self.wait_window_shows(program, window, "start" if at_start == "default" else "terminal",
                                       f"start {run} after saving {at_start}")
                self.assertEqual(self.get_icon(), {"ok": True, "value": at_start})
                if to_set is not None:
                    self.assertEqual(self.set_icon(to_set), {"ok": True, "value": None})
                    self.wait_window_shows(program, window, to_set, f"start {run}, set {to_set} ({transport})")
                    self.check_file(profile, to_set)
                self.assertEqual(self.quit_via_tray(program, item), 0, program.stderr())
                self.tray.wait_until_gone(item)


if __name__ == "__main__":
    unittest.main(verbosity=2)
