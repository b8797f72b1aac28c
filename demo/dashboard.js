// The demo dashboard: every call to the shell and its outcome is listed on
// the page, errors included, so a person trying Norvek sees what happens.
"use strict";

const bridge = window.__NORVEK_BRIDGE__;
const log = document.getElementById("log");

function record(command, payload, outcome, value) {
  const item = document.createElement("li");
  item.className = outcome;
  const shown = value instanceof ArrayBuffer ? `${value.byteLength} bytes` : JSON.stringify(value);
  item.textContent = `${command} ${JSON.stringify(payload)} → ${outcome}: ${shown}`;
  log.prepend(item);
}

async function call(command, payload = {}) {
  if (!bridge) {
    record(command, payload, "error", "this page is not running inside Norvek");
    throw new Error("no shell");
  }
  try {
    const value = await bridge.invoke(command, payload);
    record(command, payload, "ok", value);
    return value;
  } catch (error) {
    record(command, payload, "error", error);
    throw error;
  }
}

async function refreshStyle() {
  try {
    document.getElementById("icon-style").textContent = await call("get_app_icon");
  } catch (_) {
    document.getElementById("icon-style").textContent = "unknown";
  }
}

for (const button of document.querySelectorAll("button[data-style]")) {
  button.addEventListener("click", async () => {
    try {
      await call("set_app_icon", { name: button.dataset.style });
    } catch (_) {
      // listed in the log already
    }
    await refreshStyle();
  });
}

document.getElementById("notify").addEventListener("click", () => {
  const title = document.getElementById("note-title").value;
  const body = document.getElementById("note-body").value;
  // The standard Web Notifications API, unchanged: Norvek turns it into a
  // desktop notification.
  new Notification(title, { body });
  record("new Notification", { title, body }, "ok", "sent to the desktop");
});

document.getElementById("about").addEventListener("click", async () => {
  for (const command of ["plugin:app|name", "plugin:app|version", "plugin:app|identifier"]) {
    try {
      await call(command);
    } catch (_) {
      // listed in the log already
    }
  }
});

function showPermission() {
  document.getElementById("permission").textContent =
    typeof Notification === "undefined" ? "unavailable" : Notification.permission;
}

document.getElementById("shell-state").textContent = window.__NORVEK_SHELL__ ? "inside Norvek" : "in a browser";
showPermission();
// The permission settles shortly after load.
setTimeout(showPermission, 500);
refreshStyle();
