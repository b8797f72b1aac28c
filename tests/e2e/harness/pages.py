"""The loopback web server that plays the dashboard.

It serves the pages of tests/e2e/pages/, lets a case add or override routes and
response headers, and collects what the pages report:
- POST /report takes one JSON object from a page; `wait_report` finds it;
- GET /e2e/command is a long poll through which pages/e2e.js receives script from
  `eval_in_page` and posts the result back as a report.
Every request is recorded (method, path, headers, body) so a case can also check
what the web view sent.
"""

import itertools
import json
import mimetypes
import os
import select
import socket
import sys
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

from .waiting import WaitTimeout

PAGES_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "pages")

# Reports and commands cross origins (bridge cases load pages from other hosts and ports).
CORS_HEADERS = {
    "Access-Control-Allow-Origin": "*",
    "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
    "Access-Control-Allow-Headers": "Content-Type",
}

# A policy that lets a page talk to its own server but not to the ipc: scheme, so
# that the page half of the bridge falls back to the message transport.
BLOCK_IPC_SCHEME = {"Content-Security-Policy": "connect-src 'self'"}

# Script for eval_in_page that loads pages/bridge/helpers.js (`bridgeTest`).
_LOAD_BRIDGE_HELPERS = """
await new Promise((resolve, reject) => {
  const script = document.createElement("script");
  script.src = "/bridge/helpers.js";
  script.onload = resolve;
  script.onerror = reject;
  document.head.append(script);
});
"""


@dataclass
class Response:
    body: bytes = b""
    status: int = 200
    content_type: str = "text/html; charset=utf-8"
    headers: dict = field(default_factory=dict)


@dataclass
class Request:
    method: str
    path: str
    query: str
    headers: dict
    body: bytes
    time: float

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def header(self, name, default=None):
        """A request header by name, in any capitalisation."""
        for key, value in self.headers.items():
            if key.lower() == name.lower():
                return value
        return default


@dataclass
class Report:
    data: dict
    origin: str
    time: float


class PageServer:
    """A ThreadingHTTPServer in a thread, serving one origin (host and port)."""

    def __init__(self, host="127.0.0.1", port=47801, pages_dir=PAGES_DIR):
        self.host = host
        self.port = port
        self.pages_dir = pages_dir
        self._routes = {}            # path -> Response or callable(Request) -> Response
        self._extra_headers = {}     # path (or "*") -> {header: value}
        self._lock = threading.Condition()
        self._reports = []
        self._requests = []
        self._commands = []          # pending eval_in_page commands
        self._command_ids = itertools.count(1)
        self._closing = threading.Event()
        self._httpd = None
        self._thread = None

    @property
    def origin(self):
        return f"http://{self.host}:{self.port}"

    def url(self, path="/"):
        return self.origin + path

    # ------------------------------------------------------------------ life
    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        server = self

        class Handler(_Handler):
            owner = server

        self._httpd = _QuietServer((self.host, self.port), Handler)
        self._httpd.daemon_threads = True
        self._thread = threading.Thread(target=self._httpd.serve_forever, name=f"pages-{self.port}", daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if self._httpd:
            self._closing.set()
            self._httpd.shutdown()
            self._httpd.server_close()
            self._httpd = None

    # --------------------------------------------------------------- routes
    def add_route(self, path, response):
        """Serve `response` at `path`: a Response, text or bytes (as HTML), or a
        callable taking a Request and returning a Response."""
        if isinstance(response, str):
            response = Response(response.encode("utf-8"))
        elif isinstance(response, bytes):
            response = Response(response)
        self._routes[path] = response

    def add_page(self, path, html, headers=None):
        self.add_route(path, Response(html.encode("utf-8"), headers=dict(headers or {})))

    def set_headers(self, path, headers):
        """Extra response headers for `path` ("*" for every response), e.g. a Content-Security-Policy."""
        self._extra_headers.setdefault(path, {}).update(headers)

    def clear_routes(self):
        self._routes.clear()
        self._extra_headers.clear()

    def _respond_to(self, request):
        route = self._routes.get(request.path)
        if route is None:
            return self._static(request.path)
        return route(request) if callable(route) else route

    def _static(self, path):
        relative = "index.html" if path in ("", "/") else path.lstrip("/")
        full = os.path.realpath(os.path.join(self.pages_dir, relative))
        if not full.startswith(os.path.realpath(self.pages_dir) + os.sep) or not os.path.isfile(full):
            return Response(b"not found", status=404, content_type="text/plain")
        with open(full, "rb") as source:
            body = source.read()
        content_type = mimetypes.guess_type(full)[0] or "application/octet-stream"
        if content_type.startswith("text/") or content_type.endswith("javascript"):
            content_type += "; charset=utf-8"
        return Response(body, content_type=content_type, headers={"Cache-Control": "no-store"})

    # -------------------------------------------------------------- reports
    def _add_report(self, data, origin):
        with self._lock:
            self._reports.append(Report(data, origin, time.monotonic()))
            self._lock.notify_all()

    def _add_request(self, request):
        with self._lock:
            self._requests.append(request)
            self._lock.notify_all()

    def mark(self):
        """A position in the report log; pass it as `since` to wait only for later reports."""
        with self._lock:
            return len(self._reports)

    def reports(self, since=0):
        with self._lock:
            return [report.data for report in self._reports[since:]]

    def requests(self, path=None):
        with self._lock:
            return [r for r in self._requests if path is None or r.path == path]

    @staticmethod
    def _matches(match, data):
        if match is None:
            return True
        if callable(match):
            return match(data)
        return all(data.get(key) == value for key, value in match.items())

    def find_report(self, match=None, since=0):
        """The first report (at or after `since`) that matches, or None. `match` is a
        dict of key/value pairs the report must contain, or a callable."""
        with self._lock:
            for report in self._reports[since:]:
                if self._matches(match, report.data):
                    return report.data
        return None

    def wait_report(self, match=None, timeout=20.0, since=0):
        """Like find_report, but waits up to `timeout` seconds for the report."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                found = self.find_report(match, since)
                if found is not None:
                    return found
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    seen = [r.data for r in self._reports[since:]]
                    raise WaitTimeout(f"no report matching {match!r} within {timeout} s; reports seen: {seen}")
                self._lock.wait(remaining)

    def eval_in_page(self, script, timeout=20.0, page=None):
        """Run `script` (a JavaScript expression, awaited if it is a promise; or statements
        with `return`) in a page that polls for commands, and return its JSON result.
        `page` picks the page by its name (the path it was loaded from, or the
        data-page attribute of its e2e.js script tag). A thrown error raises PageError."""
        command_id = next(self._command_ids)
        since = self.mark()
        with self._lock:
            self._commands.append({"id": command_id, "script": script, "page": page})
            self._lock.notify_all()
        try:
            report = self.wait_report({"kind": "eval", "id": command_id}, timeout=timeout, since=since)
        finally:
            with self._lock:
                self._commands = [c for c in self._commands if c["id"] != command_id]
        if "error" in report:
            raise PageError(report["error"])
        return report.get("value")

    def load_bridge_helpers(self, then="", page=None):
        """Load the bridge test helpers (`bridgeTest`) into a page that polls for
        commands, then run the statements `then` there."""
        return self.eval_in_page(_LOAD_BRIDGE_HELPERS + then + "\nreturn true;\n", page=page)

    def _take_command(self, page, still_connected, wait):
        """Hand the oldest command meant for `page` to a poll whose client is still there."""
        deadline = time.monotonic() + wait
        with self._lock:
            while not self._closing.is_set():
                if not still_connected():
                    return None
                for command in self._commands:
                    if command["page"] in (None, page):
                        self._commands.remove(command)
                        return command
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._lock.wait(min(remaining, 0.2))
        return None


class PageError(AssertionError):
    """A script run through eval_in_page threw."""


class _QuietServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that drops its connection (a page being closed) is normal here;
        # anything else is printed as usual.
        error = sys.exc_info()[1]
        if not isinstance(error, (BrokenPipeError, ConnectionResetError, TimeoutError)):
            super().handle_error(request, client_address)


class _Handler(BaseHTTPRequestHandler):
    owner = None  # the PageServer; set by a subclass per server
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _request(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        parts = urlsplit(self.path)
        request = Request(self.command, parts.path, parts.query, dict(self.headers.items()), body, time.monotonic())
        self.owner._add_request(request)
        return request

    def _client_connected(self):
        readable, _, _ = select.select([self.connection], [], [], 0)
        if not readable:
            return True
        try:
            return self.connection.recv(1, socket.MSG_PEEK) != b""
        except OSError:
            return False

    def _send(self, response, path):
        self.send_response(response.status)
        headers = {"Content-Type": response.content_type, "Content-Length": str(len(response.body))}
        headers.update(self.owner._extra_headers.get("*", {}))
        headers.update(self.owner._extra_headers.get(path, {}))
        headers.update(response.headers)
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            try:
                self.wfile.write(response.body)
            except (BrokenPipeError, ConnectionResetError):
                # The page went away (navigation, program end) while a long poll waited.
                self.close_connection = True

    def do_OPTIONS(self):
        request = self._request()
        self._send(Response(b"", status=204, content_type="text/plain", headers=dict(CORS_HEADERS)), request.path)

    def do_GET(self):
        request = self._request()
        if request.path == "/e2e/command":
            # A long poll: answered as soon as a command for this page is queued, or
            # empty after a while so that the page asks again. A poll whose page has
            # gone (the program was ended) must not take a command: it would be lost.
            page = parse_qs(request.query).get("page", [""])[0]
            command = self.owner._take_command(page, self._client_connected, wait=10)
            body = json.dumps(command).encode() if command else b"null"
            headers = dict(CORS_HEADERS, **{"Cache-Control": "no-store"})
            self._send(Response(body, content_type="application/json", headers=headers), request.path)
            return
        self._send(self.owner._respond_to(request), request.path)

    do_HEAD = do_GET

    def do_POST(self):
        request = self._request()
        if request.path == "/report":
            try:
                data = request.json()
            except ValueError as error:
                data = {"kind": "unparsable-report", "error": str(error), "body": request.body.decode("latin-1")}
            if not isinstance(data, dict):
                data = {"kind": "report", "value": data}
            self.owner._add_report(data, request.headers.get("Origin", ""))
            self._send(Response(b"", status=204, content_type="text/plain", headers=dict(CORS_HEADERS)), request.path)
            return
        self._send(self.owner._respond_to(request), request.path)
