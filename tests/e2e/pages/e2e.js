// The page side of the test server: `e2e.report(data)` posts one JSON object to
// the server that served this script, and a command loop runs the script that a
// case sends with eval_in_page, posting its result back as a report.
// Pages whose Content-Security-Policy forbids eval still report, but cannot take
// commands; the loop then reports that once and stops.
(function () {
  "use strict";
  const script = document.currentScript;
  const base = new URL(".", script ? script.src : location.href);
  const reportUrl = new URL("report", base).href;
  const pageName = (script && script.dataset.page) || location.pathname;
  const commandUrl = new URL("e2e/command", base).href + "?page=" + encodeURIComponent(pageName);

  function report(data) {
    // text/plain keeps cross-origin reports free of a preflight.
    return fetch(reportUrl, { method: "POST", body: JSON.stringify(data),
                              headers: { "Content-Type": "text/plain" }, keepalive: true })
      .catch(() => {});
  }

  function compile(source) {
    // An expression first (`dashboard.state()`), statements with `return` otherwise.
    try {
      return new Function("return (async () => (" + source + "\n))();");
    } catch (error) {
      if (!(error instanceof SyntaxError)) throw error;
      return new Function("return (async () => {" + source + "\n})();");
    }
  }

  function describe(error) {
    if (error instanceof Error) return error.name + ": " + error.message;
    try { return JSON.stringify(error); } catch (_) { return String(error); }
  }

  async function commandLoop() {
    for (;;) {
      let command = null;
      try {
        const response = await fetch(commandUrl, { cache: "no-store" });
        command = await response.json();
      } catch (_) {
        await new Promise((resolve) => setTimeout(resolve, 500));
        continue;
      }
      if (!command) continue;
      let outcome;
      try {
        outcome = { value: await compile(command.script)() };
      } catch (error) {
        outcome = { error: describe(error) };
        if (error instanceof EvalError || /unsafe-eval|Content Security Policy/i.test(String(error))) {
          report({ kind: "eval", id: command.id, error: "eval refused: " + describe(error) });
          return;
        }
      }
      report(Object.assign({ kind: "eval", id: command.id }, outcome));
    }
  }

  window.e2e = { report: report, describe: describe, page: pageName };
  if (!(script && script.hasAttribute("data-no-commands"))) {
    commandLoop();
  }
})();
