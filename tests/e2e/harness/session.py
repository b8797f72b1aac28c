"""A private desktop session: X server, session bus, window manager, optional
notification server, and the per-user directories a program run sees.

Everything here is started by the session and ended by it, by process handle,
never by name: other sessions (parallel cases, a developer's desktop) are left alone.
"""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

from .waiting import wait_until

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <!-- An empty service directory: nothing is ever auto-started, so a missing
       notification server or tray host stays missing. -->
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def _read_line_from_fd(fd, timeout, what):
    """Read one newline-terminated line that a child writes to `fd` once it is ready."""
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise RuntimeError(f"{what} did not report readiness within {timeout} s")
        ready, _, _ = select.select([fd], [], [], remaining)
        if not ready:
            continue
        chunk = os.read(fd, 4096)
        if not chunk:
            raise RuntimeError(f"{what} exited before reporting readiness")
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


class Profile:
    """The per-user directories of one simulated user: configuration, data, cache, home.

    Two program runs with the same profile share preferences, cookies and local
    storage, as two starts by the same user would.
    """

    def __init__(self, root):
        self.root = root
        self.home = os.path.join(root, "home")
        self.config_home = os.path.join(root, "config")
        self.data_home = os.path.join(root, "data")
        self.cache_home = os.path.join(root, "cache")
        for path in (self.home, self.config_home, self.data_home, self.cache_home):
            os.makedirs(path, exist_ok=True)

    @property
    def app_config_dir(self):
        return os.path.join(self.config_home, "com.norvek.app")

    @property
    def icon_json(self):
        return os.path.join(self.app_config_dir, "icon.json")

    def write_icon_json(self, content):
        """Write the preference file verbatim (bytes or text), creating its directory."""
        os.makedirs(self.app_config_dir, exist_ok=True)
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(self.icon_json, mode) as out:
            out.write(content)

    def env(self):
        return {
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": self.cache_home,
        }


class DesktopSession:
    """Xvfb on a free display, a private session bus, openbox, and optionally dunst.

    Use as a context manager or call start()/stop(). `env()` gives the environment
    for a program of this session; `new_profile()` a fresh set of user directories.
    """

    # Variables of the surrounding desktop that must not leak into the private one.
    SCRUBBED = (
        "WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
        "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "SESSION_MANAGER",
        "DESKTOP_SESSION", "GTK_MODULES", "AT_SPI_BUS_ADDRESS", "XAUTHORITY",
        "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
    )

    def __init__(self, notifications=False, window_manager=True, screen="1280x1024x24"):
        self.notifications = notifications
        self.window_manager = window_manager
        self.screen = screen
        self.root = None
        self.display = None
        self.bus_address = None
        self._processes = []  # (name, Popen), in start order
        self._profiles = 0

    # ------------------------------------------------------------------ life
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, exc_type, exc, tb):
        self.stop()
        if exc_type is None and not os.environ.get("NORVEK_E2E_KEEP"):
            self.cleanup_files()

    def start(self):
        self.root = tempfile.mkdtemp(prefix="norvek-e2e-")
        self.runtime_dir = os.path.join(self.root, "runtime")
        os.makedirs(self.runtime_dir, mode=0o700)
        self.logs_dir = os.path.join(self.root, "logs")
        os.makedirs(self.logs_dir)
        # The session's own tools (openbox, dunst) get directories of their own,
        # apart from the profiles of the program under test.
        self._tools_profile = Profile(os.path.join(self.root, "session-user"))
        try:
            self._start_x()
            self._start_bus()
            if self.window_manager:
                self._start_openbox()
            if self.notifications:
                self._start_dunst()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        for name, process in reversed(self._processes):
            _end_process(process)
        self._processes.clear()

    def cleanup_files(self):
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)

    # -------------------------------------------------------------- helpers
    def env(self, profile=None, **overrides):
        """Environment for a program in this session. Values of None remove a variable."""
        env = {k: v for k, v in os.environ.items() if k not in self.SCRUBBED}
        env.update({
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
        })
        env.update((profile or self._tools_profile).env())
        env.update(overrides)
        # Unset until the session has them (while it starts), or removed by the caller.
        return {key: value for key, value in env.items() if value is not None}

    def new_profile(self, name=None):
        self._profiles += 1
        return Profile(os.path.join(self.root, "profiles", name or f"user{self._profiles}"))

    def run(self, argv, timeout=30, check=True, **kwargs):
        """Run a short tool (xprop, wmctrl, ...) in the session and return its stdout."""
        result = subprocess.run(argv, env=kwargs.pop("env", None) or self.env(), capture_output=True,
                                text=True, timeout=timeout, **kwargs)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed with status {result.returncode}: {result.stderr.strip()}")
        return result.stdout

    def log_path(self, name):
        return os.path.join(self.logs_dir, name)

    def is_alive(self):
        return all(process.poll() is None for _, process in self._processes)

    # ------------------------------------------------------------ starting
    def _spawn(self, name, argv, pass_fds=(), env=None):
        log = open(self.log_path(f"{name}.log"), "wb")
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   pass_fds=pass_fds, env=env or self.env(), start_new_session=True)
        log.close()
        self._processes.append((name, process))
        return process

    def _start_x(self):
        argv = ["Xvfb", "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"]
        if os.environ.get("NORVEK_E2E_PRIVATE_X11"):
            # run_case.sh gave this case its own socket directory, and the lock files
            # in /tmp belong to X servers whose processes a pid namespace cannot see.
            argv.append("-nolock")
        read_fd, write_fd = os.pipe()
        try:
            self._spawn("xvfb", argv + ["-displayfd", str(write_fd)], pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            # Xvfb writes the display number it chose once it accepts connections.
            self.display = ":" + _read_line_from_fd(read_fd, 20, "Xvfb")
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def _start_bus(self):
        bus_dir = os.path.join(self.root, "bus")
        services = os.path.join(bus_dir, "services")
        os.makedirs(services)
        config = os.path.join(bus_dir, "session.conf")
        with open(config, "w") as out:
            out.write(BUS_CONFIG.format(socket=os.path.join(bus_dir, "socket"), services=services))
        read_fd, write_fd = os.pipe()
        try:
            self._spawn("dbus", ["dbus-daemon", f"--config-file={config}", "--nofork", "--nosyslog",
                                 f"--print-address={write_fd}"], pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            self.bus_address = _read_line_from_fd(read_fd, 20, "dbus-daemon")
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def _start_openbox(self):
        self._spawn("openbox", ["openbox", "--sm-disable"])

        def managed():
            out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in out
        wait_until(managed, timeout=20, message="openbox to manage the screen")

    def _start_dunst(self):
        self._spawn("dunst", ["dunst"])
        self.run(["gdbus", "wait", "--session", "--timeout", "20", "org.freedesktop.Notifications"], timeout=30)


def _end_process(process, grace=3.0):
    """End one process this harness started (and its process group, which it leads)."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout=10)
