// Helpers for the bridge cases, loaded into a test page by the case itself.
// Results go back to the case as JSON, so binary values are described.
(function () {
  "use strict";

  // The content of the test build's test_blob replies, for checking that a
  // large reply arrived whole and in order.
  const letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
  function blobByte(i) { return (i * 7 + (i >>> 8)) & 0xff; }
  function blobChar(i) { return letters[(i * 7 + (i >>> 6)) & 63]; }

  function describe(value) {
    if (value instanceof ArrayBuffer) {
      return { arrayBuffer: Array.from(new Uint8Array(value)) };
    }
    return value;
  }

  // A call's outcome, or "pending" if it has not settled within `ms`.
  function settle(promise, ms = 5000) {
    return Promise.race([
      Promise.resolve(promise).then((value) => ({ ok: true, value: describe(value) }),
                                    (error) => ({ ok: false, error: describe(error) })),
      new Promise((resolve) => setTimeout(() => resolve({ pending: true }), ms)),
    ]);
  }

  function checkBytes(value, size) {
    const kind = value instanceof ArrayBuffer ? "ArrayBuffer" : Array.isArray(value) ? "Array" : typeof value;
    const bytes = value instanceof ArrayBuffer ? new Uint8Array(value) : value;
    let intact = bytes.length === size;
    for (let i = 0; intact && i < size; i++) {
      intact = bytes[i] === blobByte(i);
    }
    return { kind, length: bytes.length, intact };
  }

  function checkJson(value, size) {
    const data = value && value.data;
    let intact = typeof data === "string" && JSON.stringify(value).length === size;
    for (let i = 0; intact && i < data.length; i++) {
      intact = data[i] === blobChar(i);
    }
    return { kind: typeof value, textLength: JSON.stringify(value).length, intact };
  }

  // Records every text posted to the message handler, as the shell receives it.
  function captureEnvelopes() {
    const handler = window.webkit.messageHandlers.ipc;
    const post = handler.postMessage.bind(handler);
    const seen = [];
    handler.postMessage = (text) => { seen.push(text); return post(text); };
    return seen;
  }

  // A raw request to the scheme transport, as a page without the bridge could make.
  async function rawRequest(command, init) {
    try {
      const response = await fetch("ipc://localhost/" + encodeURIComponent(command), init);
      return {
        status: response.status,
        marker: response.headers.get("Norvek-Response"),
        contentType: response.headers.get("Content-Type"),
        body: await response.text(),
      };
    } catch (error) {
      return { failed: String(error) };
    }
  }

  window.bridgeTest = { settle, checkBytes, checkJson, captureEnvelopes, rawRequest, describe };
})();
