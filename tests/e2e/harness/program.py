"""The program under test as a process: started in its own process group with the
session's environment, its output captured to files, ended as a group."""

import os
import signal
import subprocess
import time

from .waiting import WaitAborted, WaitTimeout

# The library names the program tries, in its order; the bind-mount case hides
# every one of them that exists on this system.
INDICATOR_LIBRARIES = (
    "libayatana-appindicator3.so.1",
    "libappindicator3.so.1",
    "libayatana-appindicator3.so",
    "libappindicator3.so",
)
LIBRARY_DIRS = ("/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib", "/lib")


def existing_indicator_files():
    """Real files (symlinks resolved) behind every indicator library name on this system."""
    files = []
    for directory in LIBRARY_DIRS:
        for name in INDICATOR_LIBRARIES:
            path = os.path.join(directory, name)
            if os.path.exists(path):
                real = os.path.realpath(path)
                if real not in files:
                    files.append(real)
    return files


def hide_files_prefix(paths):
    """A command prefix that runs the program in a private mount namespace in which
    each path reads as /dev/null. Nothing outside that one process tree sees it."""
    mounts = " && ".join(f'mount --bind /dev/null "{path}"' for path in paths) or "true"
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", mounts + ' && exec "$0" "$@"']


class Program:
    """One run of the program. `start()` returns at once; the cases wait on what they expect."""

    def __init__(self, binary, env, log_dir, name="norvek", prefix=(), argv=()):
        self.binary = binary
        self.argv = list(argv)
        self.env = env
        self.prefix = list(prefix)
        self.name = name
        os.makedirs(log_dir, exist_ok=True)
        self.stdout_path = os.path.join(log_dir, f"{name}.stdout")
        self.stderr_path = os.path.join(log_dir, f"{name}.stderr")
        self.process = None
        self.started_at = None
        self.returncode = None

    def start(self):
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(self.prefix + [self.binary] + self.argv, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err, env=self.env, start_new_session=True)
        self.started_at = time.monotonic()
        return self

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process is not None and self.process.poll() is None

    def assert_running(self):
        """Raise WaitAborted (ending any wait_until at once) if the program has ended."""
        if self.process.poll() is not None:
            tail = "\n".join(self.stderr().splitlines()[-20:])
            raise WaitAborted(f"{self.name} (pid {self.pid}) ended with status {self.process.returncode}; "
                              f"stderr ends:\n{tail}")

    def wait(self, timeout=20.0):
        """Wait for the program to end and return its exit status (negative: killed by that signal)."""
        try:
            self.returncode = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise WaitTimeout(f"{self.name} (pid {self.pid}) still running after {timeout} s") from None
        return self.returncode

    def stdout(self):
        with open(self.stdout_path, "rb") as source:
            return source.read().decode("utf-8", "replace")

    def stderr(self):
        with open(self.stderr_path, "rb") as source:
            return source.read().decode("utf-8", "replace")

    def kill(self):
        """End the program and every process of its group (its web and network processes),
        then reap it."""
        if self.process is None:
            return
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(timeout=10)
        # Once the leader has been reaped its group id may be reused, so a group is
        # never signalled after that: the web and network processes end with their
        # UI process, and the case's pid namespace ends anything left over.
