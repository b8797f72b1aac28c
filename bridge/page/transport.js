// The page half of the bridge, second part: the transports. A call goes as a
// POST to the "ipc" scheme; if that request fails (a content security policy
// that blocks the scheme, for one), this page uses the script-message handler
// from then on.
//
// The shell fills in the invoke key, as an escaped string literal, before it
// injects the script at document start into top frames only. The key lives
// in this closure; frames of other origins never see it.
(function () {
  "use strict";

  const invokeKey = "@INVOKE_KEY@";
  const bridge = window.__NORVEK_BRIDGE__;
  // Objects that know their own transport form carry a method under this key.
  const serializeKey = "__norvekToIpc__";
  let schemeFailed = false;

  function define(name, value) {
    Object.defineProperty(bridge, name, { value, writable: false, enumerable: true, configurable: false });
  }

  // The replacer for JSON payloads on both transports.
  function replacer(key, value) {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries());
    }
    if (value instanceof Uint8Array) {
      return Array.from(value);
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value));
    }
    if (value instanceof Headers) {
      return Object.fromEntries(value.entries());
    }
    if (value !== null && typeof value === "object" && typeof value[serializeKey] === "function") {
      return value[serializeKey]();
    }
    return value;
  }

  function isBinary(payload) {
    return payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload);
  }

  function decode(response) {
    const contentType = (response.headers.get("Content-Type") || "").split(",")[0];
    if (contentType === "application/json") {
      return response.json();
    }
    if (contentType === "text/plain") {
      return response.text();
    }
    return response.arrayBuffer();
  }

  function sendOverScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    let body;
    let contentType;
    if (isBinary(payload)) {
      body = payload;
      contentType = "application/octet-stream";
    } else {
      body = JSON.stringify(payload, replacer);
      contentType = "application/json";
    }
    const own = {
      "Content-Type": contentType,
      "Norvek-Callback": String(callback),
      "Norvek-Error": String(error),
      "Norvek-Invoke-Key": invokeKey,
    };
    let headers = own;
    if (options && options.headers) {
      // The call's own headers, with these four replacing any of the same name.
      headers = new Headers(options.headers);
      for (const name of Object.keys(own)) {
        headers.set(name, own[name]);
      }
    }
    return fetch("ipc://localhost/" + encodeURIComponent(cmd), { method: "POST", body, headers })
      .then((response) => {
        const id = response.headers.get("Norvek-Response") === "ok" ? callback : error;
        return decode(response).then((data) => bridge.runCallback(id, data));
      }, (failure) => {
        console.warn("[Norvek] The IPC custom protocol failed; the message transport is used from now on:",
                     failure);
        schemeFailed = true;
        sendOverMessage(message);
      });
  }

  function sendOverMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    const envelope = {
      cmd,
      callback,
      error,
      options: Object.assign({}, options, { customProtocolIpcBlocked: schemeFailed }),
      payload,
      invokeKey,
    };
    window.ipc.postMessage(JSON.stringify(envelope, replacer));
  }

  function send(message) {
    const payload = message.payload;
    // The engine cannot hand the shell a Blob request body safely, and a Blob
    // has no JSON form: its bytes go instead, on either transport.
    if (payload instanceof Blob) {
      payload.arrayBuffer().then((buffer) => postMessage(Object.assign({}, message, { payload: buffer })),
                                 (failure) => bridge.runCallback(message.error, String(failure)));
      return;
    }
    if (schemeFailed) {
      sendOverMessage(message);
    } else {
      sendOverScheme(message);
    }
  }

  function postMessage(message) {
    try {
      send(message);
    } catch (failure) {
      // A payload that cannot be serialised (a cycle, a BigInt) fails its
      // own call and no other.
      bridge.runCallback(message.error, String(failure));
    }
  }

  if (window.ipc === undefined) {
    Object.defineProperty(window, "ipc", {
      value: Object.freeze({
        postMessage: (text) => window.webkit.messageHandlers.ipc.postMessage(text),
      }),
      writable: false, enumerable: false, configurable: false,
    });
  }
  define("postMessage", postMessage);
  define("ipc", (message) => bridge.postMessage(message));
})();
