"""Windows as the X server and the window manager see them, observed and driven
with xdotool, wmctrl, xprop and xwininfo, the way a user's desktop would."""

import re
import sys
from dataclasses import dataclass

from .program import Program
from .waiting import WaitAborted, wait_until


@dataclass
class Geometry:
    x: int
    y: int
    width: int
    height: int
    map_state: str


@dataclass
class IconImage:
    """One image of _NET_WM_ICON: size and pixels as 0xAARRGGBB integers, rows from the top."""
    width: int
    height: int
    pixels: list

    def pixel(self, x, y):
        return self.pixels[y * self.width + x]

    def mean_rgb(self):
        """Mean red, green, blue over the image, weighted by alpha, each 0..255."""
        total_alpha = red = green = blue = 0
        for argb in self.pixels:
            alpha = (argb >> 24) & 0xFF
            total_alpha += alpha
            red += ((argb >> 16) & 0xFF) * alpha
            green += ((argb >> 8) & 0xFF) * alpha
            blue += (argb & 0xFF) * alpha
        if total_alpha == 0:
            return (0.0, 0.0, 0.0)
        return (red / total_alpha, green / total_alpha, blue / total_alpha)

    def opaque(self):
        return all((argb >> 24) & 0xFF == 0xFF for argb in self.pixels)


def parse_net_wm_icon(text):
    """Walk the width, height, pixels records of an `xprop -notype 32c _NET_WM_ICON` line."""
    if "=" not in text:
        return []
    values = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])]
    images = []
    offset = 0
    while offset + 2 <= len(values):
        width, height = values[offset], values[offset + 1]
        count = width * height
        pixels = values[offset + 2: offset + 2 + count]
        if len(pixels) != count:
            raise ValueError(f"_NET_WM_ICON record {width}x{height} is cut short ({len(pixels)} of {count} values)")
        images.append(IconImage(width, height, pixels))
        offset += 2 + count
    return images


class Desktop:
    """Window queries and actions in one DesktopSession."""

    def __init__(self, session):
        self.session = session

    def _run(self, *argv, check=True):
        return self.session.run(list(argv), check=check)

    # -------------------------------------------------------------- finding
    def visible_windows(self, title):
        """Ids of the viewable windows whose title is exactly `title`."""
        out = self._run("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$", check=False)
        return [int(line) for line in out.split() if line.strip().isdigit()]

    def window_pid(self, window):
        out = self._run("xprop", "-id", str(window), "_NET_WM_PID", check=False)
        match = re.search(r"=\s*(\d+)", out)
        return int(match.group(1)) if match else None

    def visible_window(self, title="Norvek", pid=None):
        """The one visible window with this title (of process `pid`, if given), or None."""
        windows = [w for w in self.visible_windows(title) if pid is None or self.window_pid(w) == pid]
        if len(windows) > 1:
            raise WaitAborted(f"more than one visible window titled {title!r}: {[hex(w) for w in windows]}")
        return windows[0] if windows else None

    def find_window(self, title="Norvek", pid=None, timeout=20.0):
        """Wait for exactly one visible window with this title (of process `pid`, if given)."""
        return wait_until(lambda: self.visible_window(title, pid), timeout=timeout,
                          message=f"a visible window titled {title!r}")

    def managed_window_ids(self):
        """Client windows the window manager lists (wmctrl -l), hidden ones excluded."""
        out = self._run("wmctrl", "-l")
        return [int(line.split()[0], 16) for line in out.splitlines() if line.strip()]

    # ---------------------------------------------------------------- state
    def geometry(self, window):
        """Inner (client area) size, absolute position and map state from xwininfo."""
        out = self._run("xwininfo", "-id", str(window))

        def field(name):
            match = re.search(rf"^\s*{re.escape(name)}:\s*(\S+)", out, re.M)
            if not match:
                raise ValueError(f"xwininfo gave no {name!r}: {out}")
            return match.group(1)
        return Geometry(int(field("Absolute upper-left X")), int(field("Absolute upper-left Y")),
                        int(field("Width")), int(field("Height")), field("Map State"))

    def map_state(self, window):
        return self.geometry(window).map_state

    def net_wm_state(self, window):
        out = self._run("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
        return set(re.findall(r"_NET_WM_STATE_\w+", out))

    def is_minimised(self, window):
        return "_NET_WM_STATE_HIDDEN" in self.net_wm_state(window)

    def stacking(self):
        """Managed windows from bottom to top (_NET_CLIENT_LIST_STACKING)."""
        out = self._run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
        return [int(value, 16) for value in re.findall(r"0x[0-9a-fA-F]+", out)]

    def active_window(self):
        out = self._run("xdotool", "getactivewindow", check=False).strip()
        return int(out) if out.isdigit() else None

    def title(self, window):
        return self._run("xdotool", "getwindowname", str(window)).rstrip("\n")

    def icons(self, window):
        """The window's _NET_WM_ICON images in the order the property lists them."""
        out = self._run("xprop", "-len", "16777216", "-id", str(window), "-notype", "32c", "_NET_WM_ICON")
        return parse_net_wm_icon(out)

    # -------------------------------------------------------------- actions
    def close(self, window):
        """A real close request: _NET_CLOSE_WINDOW to the window manager, which sends WM_DELETE_WINDOW."""
        self._run("wmctrl", "-i", "-c", hex(window))

    def minimise(self, window):
        self._run("xdotool", "windowminimize", str(window))

    def click(self, window, x, y):
        """A real pointer click at (x, y) inside the window's client area."""
        self._run("xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1")

    def type_text(self, text):
        """Type into whatever has the keyboard focus, as keystrokes through the X server."""
        self._run("xdotool", "type", "--delay", "20", text)

    def open_other_window(self, title, width=1280, height=1024):
        """Another application's window (a plain GTK window in a process of its own),
        to put in front of the program's. End it with .kill()."""
        script = (
            "import sys, gi\n"
            "gi.require_version('Gtk', '3.0')\n"
            "from gi.repository import Gtk\n"
            "window = Gtk.Window(title=sys.argv[1])\n"
            "window.set_default_size(int(sys.argv[2]), int(sys.argv[3]))\n"
            "window.connect('destroy', Gtk.main_quit)\n"
            "window.show_all()\n"
            "Gtk.main()\n"
        )
        return Program(sys.executable, self.session.env(), self.session.logs_dir, name="other-window",
                       prefix=(), argv=["-c", script, title, str(width), str(height)]).start()

    def screenshot(self, path):
        self._run("import", "-window", "root", path)
        return path

    # ---------------------------------------------------------------- waits
    def wait_map_state(self, window, state, timeout=10.0):
        wait_until(lambda: self.map_state(window) == state, timeout=timeout,
                   message=f"window {hex(window)} to become {state}")

    def wait_active(self, window, timeout=10.0):
        wait_until(lambda: self.active_window() == window, timeout=timeout,
                   message=f"window {hex(window)} to become the active window")
