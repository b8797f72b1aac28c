// Holds the URL parser and URL pattern matcher of config/ against independent
// implementations of the same standards: Node's built-in WHATWG URL and the
// urlpattern-polyfill package. Any disagreement fails the test.
//
// node compare.mjs urls     --probe PROBE --cases cases.json
// node compare.mjs patterns --probe PROBE --cases cases.json --modules DIR
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";

const [mode, ...rest] = process.argv.slice(2);
const options = {};
for (let i = 0; i + 1 < rest.length; i += 2) options[rest[i].replace(/^--/, "")] = rest[i + 1];
if (!["urls", "patterns"].includes(mode) || !options.probe || !options.cases) {
  console.error("usage: node compare.mjs urls|patterns --probe PROBE --cases CASES [--modules DIR]");
  process.exit(2);
}

const cases = JSON.parse(readFileSync(options.cases, "utf8"));
const ours = JSON.parse(execFileSync(options.probe, [options.cases], { encoding: "utf8", maxBuffer: 1 << 26 }));
let passed = 0;
let failed = 0;
function verdict(ok, label, detail) {
  if (ok) {
    passed += 1;
  } else {
    failed += 1;
    console.log(`MISMATCH ${label}\n  ${detail}`);
  }
}

const fields = ["href", "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"];
function reference(input) {
  try {
    const url = new URL(input);
    return Object.fromEntries([["ok", true], ...fields.map((f) => [f, url[f]])]);
  } catch {
    return { ok: false };
  }
}

if (mode === "urls") {
  cases.urls.forEach((input, i) => {
    const theirs = reference(input);
    const mine = ours.urls[i];
    const same = theirs.ok === mine.ok && (!theirs.ok || fields.every((f) => theirs[f] === mine[f]));
    verdict(same, `URL ${JSON.stringify(input)}`, `node: ${JSON.stringify(theirs)}\n  ours: ${JSON.stringify(mine)}`);
  });
  // Domain names that are not ASCII are refused on purpose (no Unicode
  // mapping tables here); the reference must still see them as valid URLs, or
  // the case proves nothing.
  cases.non_ascii_hosts.forEach((input, i) => {
    const theirs = reference(input);
    verdict(theirs.ok && !ours.non_ascii_hosts[i].ok, `non-ASCII host ${JSON.stringify(input)}`,
      `node: ${JSON.stringify(theirs)}\n  ours: ${JSON.stringify(ours.non_ascii_hosts[i])}`);
  });
} else {
  const require = createRequire(join(options.modules ?? ".", "package.json"));
  const { URLPattern } = require("urlpattern-polyfill/urlpattern");
  // The access rules read a constructor string and then default an empty
  // search and hash to "*" and an empty or "/" pathname to "*".
  function compile(source) {
    const parsed = new URLPattern(source);
    const open = (value) => (value === "" ? "*" : value);
    return new URLPattern({
      protocol: parsed.protocol,
      username: parsed.username,
      password: parsed.password,
      hostname: parsed.hostname,
      port: parsed.port,
      pathname: parsed.pathname === "" || parsed.pathname === "/" ? "*" : parsed.pathname,
      search: open(parsed.search),
      hash: open(parsed.hash),
    });
  }
  cases.patterns.forEach((entry, i) => {
    const mine = ours.patterns[i];
    let pattern = null;
    let error = null;
    try {
      pattern = compile(entry.pattern);
    } catch (e) {
      error = String(e);
    }
    const label = `pattern ${JSON.stringify(entry.pattern)}`;
    if (entry.ours === "unsupported") {
      // Beyond the matcher: it must refuse the pattern, never guess.
      verdict(pattern !== null && !mine.ok && /not supported/.test(mine.error), label,
        `polyfill: ${error ?? "compiles"}; ours: ${mine.error ?? "compiles"}`);
      return;
    }
    verdict((pattern !== null) === mine.ok, `${label} compiles`, `polyfill: ${error ?? "compiles"}; ours: ${mine.error ?? "compiles"}`);
    if (pattern === null || !mine.ok) return;
    cases.pattern_urls.forEach((url, j) => {
      let theirs;
      try {
        theirs = pattern.test(url);
      } catch {
        theirs = false;
      }
      verdict(theirs === mine.matches[j], `${label} against ${JSON.stringify(url)}`, `polyfill: ${theirs}; ours: ${mine.matches[j]}`);
    });
  });
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
