"""Benchmark of the page bridge, run by hand (not a test): round trips and large
replies over each transport, side by side with a plain fetch of the same size
from a custom scheme that does no work ("norvek-bench", test builds only), in the
same web view. Prints a table of times and ratios.

The baseline for a byte reply is a fetch of that many bytes read as an
ArrayBuffer; for a JSON reply, a fetch of the same JSON text read with
response.json(), since the page parses the text either way.

Run through the build: cmake --build <build> --target bench_bridge
or directly:           tests/e2e/run_case.sh bench/bridge_bench.py   (NORVEK_BIN set)
The program must be a test build (-DNORVEK_TEST_COMMANDS=ON) whose dashboard URL is
http://127.0.0.1:47801/.
"""

import json
import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import DesktopSession, PageServer, Program  # noqa: E402

SMALL_ROUNDS = int(os.environ.get("BENCH_SMALL_ROUNDS", "300"))
LARGE_ROUNDS = int(os.environ.get("BENCH_LARGE_ROUNDS", "5"))
SIZES = [1 << 20, 8 << 20]
BLOCK_SCHEME = {"Content-Security-Policy": "connect-src 'self'"}

# Runs in the page: each measurement repeats a call and reports the median time.
PAGE_BENCH = r"""
const bridge = window.__NORVEK_BRIDGE__;
// The engine's clock is coarse (about a millisecond), so small calls are
// timed as a batch.
async function perCall(rounds, fn) {
  for (let i = 0; i < 20; i++) await fn();  // warm-up
  const start = performance.now();
  for (let i = 0; i < rounds; i++) await fn();
  return (performance.now() - start) / rounds;
}
async function median(rounds, fn) {
  await fn();  // warm-up
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    await fn();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}
async function plainFetch(size) {
  const response = await fetch("norvek-bench://localhost/" + size);
  const buffer = await response.arrayBuffer();
  if (buffer.byteLength !== size) throw new Error("short plain fetch");
}
async function plainFetchJson(size) {
  const response = await fetch("norvek-bench://localhost/json/" + size);
  const value = await response.json();
  if (JSON.stringify(value).length !== size) throw new Error("short plain fetch");
}
async function invokeBlob(size, kind) {
  const value = await bridge.invoke("test_blob", {size, kind});
  const length = kind === "bytes" ? (value.byteLength ?? value.length) : JSON.stringify(value).length;
  if (length !== size) throw new Error("short reply: " + length);
}
let key = null;
function postEnvelope(cmd, payload) {
  return new Promise((resolve, reject) => {
    const callback = bridge.transformCallback(resolve, true);
    const error = bridge.transformCallback(reject, true);
    window.ipc.postMessage(JSON.stringify({cmd, callback, error, payload, options: {}, invokeKey: key}));
  });
}
async function channelBlob(size, kind) {
  const value = await postEnvelope("test_blob", {size, kind});
  const length = kind === "bytes" ? value.byteLength : JSON.stringify(value).length;
  if (length !== size) throw new Error("short reply: " + length);
}
"""


def page_eval(pages, script, timeout=600):
    return pages.eval_in_page(PAGE_BENCH + script, timeout=timeout)


def measure(pages, mode):
    """mode: "scheme" (plain page), "message" (scheme blocked by CSP) or "channel"
    (envelopes posted with the scheme available, so large replies take the channel)."""
    results = {}
    if mode == "channel":
        setup = 'key = await bridge.invoke("test_invoke_key");'
        small = f'return await perCall({SMALL_ROUNDS}, () => postEnvelope("test_echo", {{}}));'
        call = "channelBlob"
    else:
        setup = ""
        small = f'return await perCall({SMALL_ROUNDS}, () => bridge.invoke("test_echo", {{}}));'
        call = "invokeBlob"
    results["small"] = page_eval(pages, setup + small)
    for size in SIZES:
        for kind in ("bytes", "json"):
            results[(size, kind)] = page_eval(
                pages, setup + f"return await median({LARGE_ROUNDS}, () => {call}({size}, {json.dumps(kind)}));")
    return results


def baseline(pages):
    results = {"small": page_eval(pages, f"return await perCall({SMALL_ROUNDS}, () => plainFetch(16));")}
    for size in SIZES:
        results[(size, "bytes")] = page_eval(pages, f"return await median({LARGE_ROUNDS}, () => plainFetch({size}));")
        results[(size, "json")] = page_eval(pages,
                                            f"return await median({LARGE_ROUNDS}, () => plainFetchJson({size}));")
    return results


def start_program(session, pages, binary, name):
    profile = session.new_profile(name)
    since = pages.mark()
    program = Program(binary, session.env(profile), os.path.join(session.root, "bench"), name=name)
    program.start()
    pages.wait_report({"kind": "load", "page": "index"}, since=since, timeout=60)
    return program


def main():
    binary = os.environ.get("NORVEK_BIN")
    if not binary or not os.access(binary, os.X_OK):
        sys.exit("set NORVEK_BIN to a test build of norvek")
    session = DesktopSession().start()
    pages = PageServer("127.0.0.1", 47801).start()
    try:
        figures = {}
        program = start_program(session, pages, binary, "bench-scheme")
        figures["plain"] = baseline(pages)
        figures["scheme"] = measure(pages, "scheme")
        figures["channel"] = measure(pages, "channel")
        program.kill()

        pages.set_headers("/", BLOCK_SCHEME)
        program = start_program(session, pages, binary, "bench-message")
        figures["message"] = measure(pages, "message")
        program.kill()
    finally:
        pages.stop()
        session.stop()
        session.cleanup_files()
    report(figures)


def report(figures):
    plain = figures["plain"]
    columns = [("scheme", "scheme"), ("message", "message (scheme blocked)"), ("channel", "message + channel")]
    print()
    print(f"mean of {SMALL_ROUNDS} small calls, median of {LARGE_ROUNDS} large calls, milliseconds "
          "(ratio to the plain fetch of the same size in brackets)")
    header = f"{'reply':<16}{'plain fetch':>14}" + "".join(f"{title:>28}" for _, title in columns)
    print(header)
    print("-" * len(header))
    rows = [("small round trip", "small", "small")]
    for size in SIZES:
        for kind in ("bytes", "json"):
            rows.append((f"{size >> 20} MB {kind}", (size, kind), (size, kind)))
    for label, key, plain_key in rows:
        base = plain[plain_key]
        line = f"{label:<16}{base:>14.3f}"
        for mode, _ in columns:
            value = figures[mode][key]
            line += f"{value:>18.3f} ({value / base:>5.2f}x)"
        print(line)
    print()
    print("aims: small calls within 1.3x of the plain fetch, large replies within 1.5x")


if __name__ == "__main__":
    main()
