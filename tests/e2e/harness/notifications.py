"""What reaches the desktop's notification server: every Notify call on the
session's private bus, as `busctl monitor` sees it, whether or not a server is
there to answer."""

import json
import subprocess
import threading
import time
from dataclasses import dataclass

from .waiting import WaitTimeout


@dataclass
class NotifyCall:
    sender: str
    app_name: str
    replaces_id: int
    app_icon: str
    summary: str
    body: str
    actions: list
    hints: dict       # name -> {"type": D-Bus signature, "data": value}
    expire_timeout: int
    signature: str


class NotifyMonitor:
    """Started before the program, so that no call is missed; `stop()` ends it."""

    MATCH = "type=method_call,interface=org.freedesktop.Notifications"

    def __init__(self, bus_address):
        self.bus_address = bus_address
        self._process = None
        self._reader = None
        self._lock = threading.Condition()
        self._calls = []
        self._unparsed = []

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self, timeout=10.0):
        self._process = subprocess.Popen(
            ["busctl", f"--address={self.bus_address}", "monitor", "--json=short", "--match", self.MATCH],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        # busctl says this once the bus has made it a monitor: from then on
        # every matching call is seen.
        ready = threading.Event()

        def drain_stderr():
            for line in self._process.stderr:
                if b"Monitoring bus message stream" in line:
                    ready.set()
        threading.Thread(target=drain_stderr, daemon=True).start()
        if not ready.wait(timeout):
            self.stop()
            raise RuntimeError("busctl monitor did not become a monitor of the session bus")
        self._reader = threading.Thread(target=self._read, name="notify-monitor", daemon=True)
        self._reader.start()
        return self

    def stop(self):
        if self._process is not None and self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait(timeout=5)
        if self._reader is not None:
            self._reader.join(timeout=5)
        if self._process is not None:
            for stream in (self._process.stdout, self._process.stderr):
                stream.close()

    def _read(self):
        for line in self._process.stdout:
            line = line.strip()
            if not line.startswith(b"{"):
                continue
            try:
                message = json.loads(line)
            except ValueError:
                with self._lock:
                    self._unparsed.append(line)
                continue
            if message.get("member") != "Notify":
                continue
            payload = message.get("payload", {})
            data = payload.get("data", [])
            if len(data) != 8:
                with self._lock:
                    self._unparsed.append(line)
                continue
            call = NotifyCall(message.get("sender", ""), *data, signature=payload.get("type", ""))
            with self._lock:
                self._calls.append(call)
                self._lock.notify_all()

    # ---------------------------------------------------------------- reading
    def mark(self):
        """A position in the call log; pass it as `since` to look only at later calls."""
        with self._lock:
            return len(self._calls)

    def calls(self, since=0):
        with self._lock:
            return list(self._calls[since:])

    def wait_for(self, match=None, since=0, timeout=15.0):
        """The first call at or after `since` for which `match(call)` is true
        (any call when `match` is None)."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for call in self._calls[since:]:
                    if match is None or match(call):
                        return call
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise WaitTimeout(f"no Notify call matching within {timeout} s; calls seen: "
                                      f"{self._calls[since:]}; unparsed lines: {self._unparsed}")
                self._lock.wait(remaining)
