"""The base of the end-to-end cases: one desktop session, tray host and dashboard
server per test class, a fresh user profile and program run per test."""

import os
import shutil
import sys
import unittest
from urllib.parse import urlsplit

from .pages import PageServer
from .program import Program
from .session import DesktopSession
from .tray import TrayHost
from .waiting import wait_until
from .windows import Desktop


def figure(name, value):
    """Print a measured value to the test log, where ctest --output-on-failure and -V show it."""
    print(f"[figure] {name}: {value}", flush=True)


class DesktopCase(unittest.TestCase):
    """Subclasses set these to say what their session needs."""
    with_notifications = False
    with_tray_host = True
    with_window_manager = True

    session = None
    desktop = None
    tray = None
    pages = None

    @classmethod
    def setUpClass(cls):
        cls.binary = os.environ.get("NORVEK_BIN", "")
        if not cls.binary or not os.access(cls.binary, os.X_OK):
            # An error, not a skip: a run that tested nothing must not look like a pass.
            raise RuntimeError(f"NORVEK_BIN does not name an executable: {cls.binary!r}")
        cls.dashboard_url = os.environ.get("NORVEK_DASHBOARD_URL") or "http://127.0.0.1:47801/"
        cls.source_dir = os.environ.get("NORVEK_SOURCE_DIR") or os.path.abspath(
            os.path.join(os.path.dirname(__file__), "..", "..", ".."))
        cls._class_failed = False
        try:
            cls.session = DesktopSession(notifications=cls.with_notifications,
                                         window_manager=cls.with_window_manager).start()
            cls.desktop = Desktop(cls.session)
            if cls.with_tray_host:
                cls.tray = TrayHost(cls.session.bus_address).start()
            url = urlsplit(cls.dashboard_url)
            cls.pages = PageServer(url.hostname, url.port or 80).start()
        except BaseException:
            cls._stop_class()
            raise

    @classmethod
    def tearDownClass(cls):
        cls._stop_class()
        if cls.session is not None:
            if cls._class_failed or os.environ.get("NORVEK_E2E_KEEP"):
                print(f"[artifacts] kept in {cls.session.root}", flush=True)
            else:
                cls.session.cleanup_files()

    @classmethod
    def _stop_class(cls):
        if cls.pages is not None:
            cls.pages.stop()
        if cls.tray is not None:
            cls.tray.stop()
        if cls.session is not None:
            cls.session.stop()

    # ----------------------------------------------------------------- tests
    def setUp(self):
        self.programs = []
        self.profile = self.session.new_profile(self.id().rsplit(".", 1)[-1])
        self.pages.clear_routes()
        self.case_dir = os.path.join(self.session.root, "cases", self.id().rsplit(".", 1)[-1])
        os.makedirs(self.case_dir, exist_ok=True)

    def tearDown(self):
        # The screenshot is taken before the programs are ended, so it shows the
        # screen as the failure left it.
        if not self._outcome.success:
            type(self)._class_failed = True
            self._save_artifacts()
        for program in self.programs:
            program.kill()

    def _save_artifacts(self):
        try:
            self.desktop.screenshot(os.path.join(self.case_dir, "failure.png"))
        except Exception as error:  # noqa: BLE001 - the screenshot is a courtesy
            print(f"[artifacts] no screenshot: {error}", file=sys.stderr)
        for program in self.programs:
            try:
                err = program.stderr()
            except OSError:
                continue
            tail = "\n".join(err.splitlines()[-40:])
            print(f"[artifacts] {program.name} (pid {program.pid}) stderr tail:\n{tail}", file=sys.stderr, flush=True)
        print(f"[artifacts] {self.case_dir}", file=sys.stderr, flush=True)

    # -------------------------------------------------------------- helpers
    def start_norvek(self, profile=None, prefix=(), name=None, **env):
        """Start the program with the session environment and a profile (this test's
        own unless given). Keyword arguments override environment variables; None
        removes one."""
        profile = profile or self.profile
        name = name or f"norvek-{len(self.programs) + 1}"
        program = Program(self.binary, self.session.env(profile, **env), self.case_dir, name=name, prefix=prefix)
        program.start()
        self.programs.append(program)
        return program

    def wait_for(self, program, condition, timeout=30.0, message=None):
        """wait_until, but fail at once with the program's status and standard error if
        it ends while the case waits for something it should do."""
        def probe():
            program.assert_running()
            return condition()
        return wait_until(probe, timeout=timeout, message=message or getattr(condition, "__name__", None))

    def wait_loaded(self, program, since=0, timeout=30.0):
        """The load report of the dashboard page (the first after `since`)."""
        return self.wait_for(program, lambda: self.pages.find_report({"kind": "load", "page": "index"}, since),
                             timeout=timeout, message="the dashboard's load report")

    def start_ready(self, profile=None, timeout=30.0):
        """Start the program and wait until its window is visible, its dashboard page has
        loaded and its tray item is registered. Returns (program, window, load report, tray item)."""
        since = self.pages.mark()
        program = self.start_norvek(profile)
        load = self.wait_loaded(program, since=since, timeout=timeout)
        window = self.wait_for(program, lambda: self.desktop.visible_window("Norvek", program.pid),
                               timeout=timeout, message="the visible main window")
        item = None
        if self.tray:
            item = self.wait_for(program, lambda: self.tray.find_item(pid=program.pid), timeout=timeout,
                                 message="the tray item to register")
        return program, window, load, item

    def quit_via_tray(self, program, item, timeout=20.0):
        """Click "Quit" in the tray menu and return the exit status."""
        self.tray.click(item, "Quit")
        return program.wait(timeout=timeout)

    def source_path(self, *parts):
        return os.path.join(self.source_dir, *parts)

    def keep_file(self, path, name):
        shutil.copy(path, os.path.join(self.case_dir, name))
