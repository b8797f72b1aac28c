// The page half of the bridge, first part: the global bridge object with its
// callback registry and `invoke`. The transport (transport.js) defines `ipc`
// and `postMessage`; calls made before `ipc` exists wait in a queue, which a
// timer checks only while it holds calls.
//
// The shell fills in the quoted placeholders, as escaped string literals,
// before it injects the script at document start into top frames only.
(function () {
  "use strict";

  const windowLabel = "@WINDOW_LABEL@";
  const webviewLabel = "@WEBVIEW_LABEL@";
  const platform = "@PLATFORM@";

  if (window.__NORVEK_BRIDGE__ === undefined) {
    Object.defineProperty(window, "__NORVEK_BRIDGE__", {
      value: {}, writable: false, enumerable: false, configurable: false,
    });
  }
  const bridge = window.__NORVEK_BRIDGE__;

  function define(name, value) {
    Object.defineProperty(bridge, name, { value, writable: false, enumerable: true, configurable: false });
  }

  const callbacks = new Map();
  const queue = [];
  let queueTimer = null;

  function randomId() {
    return window.crypto.getRandomValues(new Uint32Array(1))[0];
  }

  function transformCallback(callback, once) {
    let id = randomId();
    while (callbacks.has(id)) {
      id = randomId();
    }
    callbacks.set(id, (data) => {
      if (once) {
        callbacks.delete(id);
      }
      if (typeof callback === "function") {
        return callback(data);
      }
      return undefined;
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn("[Norvek] Couldn't find callback id " + id + ". This might happen when the page is " +
                   "reloaded while a command is still running.");
    }
  }

  function flushQueue() {
    if (typeof bridge.ipc !== "function") {
      return;
    }
    clearInterval(queueTimer);
    queueTimer = null;
    while (queue.length > 0) {
      bridge.ipc(queue.shift());
    }
  }

  function send(message) {
    if (typeof bridge.ipc === "function" && queue.length === 0) {
      bridge.ipc(message);
      return;
    }
    queue.push(message);
    if (queueTimer === null) {
      queueTimer = setInterval(flushQueue, 50);
    }
  }

  function invoke(cmd, payload = {}, options = {}) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((data) => {
        resolve(data);
        unregisterCallback(error);
      }, true);
      const error = transformCallback((data) => {
        reject(data);
        unregisterCallback(callback);
      }, true);
      send({ cmd, callback, error, payload, options });
    });
  }

  function convertFileSrc(path, protocol = "asset") {
    return protocol + "://localhost/" + encodeURIComponent(path);
  }

  define("transformCallback", transformCallback);
  define("unregisterCallback", unregisterCallback);
  define("runCallback", runCallback);
  define("callbacks", callbacks);
  define("invoke", invoke);
  define("convertFileSrc", convertFileSrc);
  define("metadata", Object.freeze({
    currentWindow: Object.freeze({ label: windowLabel }),
    currentWebview: Object.freeze({ label: webviewLabel }),
  }));
  define("plugins", { shell: Object.freeze({ platform }) });

  Object.defineProperty(window, "__NORVEK_SHELL__", {
    value: true, writable: false, enumerable: false, configurable: false,
  });
})();
